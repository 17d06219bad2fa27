#pragma once
// The questions an operation asks before it sends something the player
// cannot take back. The windows answer them with a box; a caller without
// windows answers them itself. Anything but a clear Yes is a No.

#include <QString>

class Questions {
public:
    virtual ~Questions() = default;
    // True only when the answer to question is a clear Yes.
    virtual bool Confirm(const QString& question) = 0;
};
