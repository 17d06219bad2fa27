# The windows, widgets and the handlers that touch them: everything
# that includes Qt Widgets, apart from the composition root in app/.
list(APPEND QUENDLE_GUI_SOURCES
    ui/AlgorithmInfoWindow.cpp ui/AlgorithmInfoWindow.h
    ui/ConsoleTools.cpp ui/ConsoleTools.h
    ui/ConsoleWindow.cpp ui/ConsoleWindow.h
    ui/ControlAssignments.cpp ui/ControlAssignments.h
    ui/DeviceListing.cpp ui/DeviceListing.h
    ui/DialogQuestions.h
    ui/EditActions.cpp ui/EditActions.h
    ui/FirmwareUpgradeWindow.cpp ui/FirmwareUpgradeWindow.h
    ui/Fonts.cpp ui/Fonts.h
    ui/HelpWindows.cpp ui/HelpWindows.h
    ui/LookSettings.cpp ui/LookSettings.h
    ui/MainWindow.cpp ui/MainWindow.h
    ui/MainWindowCatalogue.cpp
    ui/MainWindowConnection.cpp ui/MainWindowConnection.h
    ui/MainWindowFirmware.cpp
    ui/MainWindowSettings.cpp
    ui/MainWindowUpload.cpp
    ui/NoteCutWindow.cpp ui/NoteCutWindow.h
    ui/PedalBackupHandlers.cpp
    ui/PresetList.cpp
    ui/QtDialogs.cpp ui/QtDialogs.h
    ui/QuendleDial.cpp ui/QuendleDial.h
    ui/QuendleSwitch.cpp ui/QuendleSwitch.h
    ui/SecondaryWindows.cpp ui/SecondaryWindows.h
    ui/SettingsHints.cpp ui/SettingsHints.h
    ui/SettingsWindow.cpp ui/SettingsWindow.h
    ui/StoredSettings.cpp
    ui/Style.cpp ui/Style.h
    ui/Tuning.cpp
    ui/UpdateCheck.cpp ui/UpdateCheck.h
    ui/UserFileHandlers.cpp ui/UserFileHandlers.h
    ui/WrapButton.cpp ui/WrapButton.h)
