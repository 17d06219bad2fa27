list(APPEND QUENDLE_CORE_SOURCES
    effects/ParameterModel.cpp effects/ParameterModel.h
    effects/KnobText.cpp effects/KnobText.h
    effects/PedalModel.cpp effects/PedalModel.h)
