# The session with the pedal, above the link and the model: no widgets.
list(APPEND QUENDLE_SESSION_SOURCES
    session/EditHistory.cpp session/EditHistory.h
    session/PedalSession.cpp session/PedalSession.h
    session/Questions.h
    session/ReadBack.cpp session/ReadBack.h
    session/SettingsMessages.cpp session/SettingsMessages.h)
