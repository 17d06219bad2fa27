list(APPEND QUENDLE_GUI_SOURCES
    app/AppVersion.cpp app/AppVersion.h
    app/EditorApp.cpp app/EditorApp.h)
