#pragma once

#include <vector>

#include <QLabel>

#include "TamselVoice/State/Blocks/NotesLinks.h"

namespace tamsel::app {

// Notes runs in one selectable label: every character escaped, the styles as markup of our own, and
// only the runs' links clickable, each click handed to the link opener (the label itself opens nothing).
// `lineSpacing` points lie below each line.
class NotesLinkLabel : public QLabel {
public:
    explicit NotesLinkLabel(const std::vector<NotesRun>& runs, double lineSpacing = 0,
                            QWidget* parent = nullptr);

    // The label's markup for the runs.
    static QString markupOfRuns(const std::vector<NotesRun>& runs, double lineSpacing = 0);
};

} // namespace tamsel::app
