#pragma once
// The session's questions asked with the editor's Yes/No box.

#include "platform/Dialogs.h"
#include "session/Questions.h"

class DialogQuestions : public Questions {
public:
    bool Confirm(const QString& question) override {
        return platform::Ask(question) == platform::Answer::Yes;
    }
};
