list(APPEND QUENDLE_GUI_SOURCES
    app/AppVersion.cpp app/AppVersion.h
    app/CommandLine.cpp app/CommandLine.h
    app/SingleInstance.cpp app/SingleInstance.h
    app/EditorApp.cpp app/EditorApp.h)
