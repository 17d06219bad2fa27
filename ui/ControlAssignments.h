#pragma once
// The settings window's assignment lists; the messages they lead to are the
// session's (session/SettingsMessages).
#include "session/SettingsMessages.h"
