list(APPEND QUENDLE_CORE_SOURCES
    library/Catalogue.cpp library/Catalogue.h
    library/Upload.cpp library/Upload.h)
list(APPEND QUENDLE_CORE_SOURCES
    library/PresetFile.cpp library/PresetFile.h
    library/PedalBackup.cpp library/PedalBackup.h)
list(APPEND QUENDLE_CORE_SOURCES
    library/ImpulseResponse.cpp library/ImpulseResponse.h)
