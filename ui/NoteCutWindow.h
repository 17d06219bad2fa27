#pragma once
// The note cut window: up to two of the eight low notes A2 to E3 for the
// pedal's pitch tracking to cut, sent in one three-byte message.

#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "platform/DeferredWindow.h"

class PedalSession;

class NoteCutWindow : public QWidget {
    Q_OBJECT
public:
    NoteCutWindow(PedalSession& session, QWidget* parent = nullptr);
    PedalSession& session() const { return session_; }
    ~NoteCutWindow() override;

    // Left column.
    QCheckBox* noteA2Check;
    QCheckBox* noteASharp2Check;
    QCheckBox* noteB2Check;
    QCheckBox* noteC3Check;
    // Right column.
    QCheckBox* noteCSharp3Check;
    QCheckBox* noteD3Check;
    QCheckBox* noteDSharp3Check;
    QCheckBox* noteE3Check;
    QPushButton* saveButton;
    QPushButton* getButton;

    void setUp();

    void onNoteA2Changed();
    void onNoteASharp2Changed();
    void onNoteB2Changed();
    void onNoteC3Changed();
    void onNoteCSharp3Changed();
    void onNoteD3Changed();
    void onNoteDSharp3Changed();
    void onNoteE3Changed();
    // With two notes chosen the other boxes are disabled; otherwise all are enabled.
    void UpdateNoteCutEnabling();
    void onSaveClicked();

private:
    PedalSession& session_;
    void BuildControls();
    void ConnectHandlers();
    // The eight boxes in the order of their note codes (A2 = 0x00 ... E3 = 0x07).
    std::array<QCheckBox*, 8> Boxes() const;
    // Common work of the eight change handlers.
    void CountChange(const QCheckBox* box);
};

// Built when first used (see DeferredWindow).
extern DeferredWindow<NoteCutWindow> noteCutWindow;

// Number of checked note boxes, kept by the change handlers.
extern std::int32_t NoteCutCount;
// The two note codes of the last note filter message, two hex digits each
// ("FF": no note).
extern QString NoteCutByte1;
extern QString NoteCutByte2;
