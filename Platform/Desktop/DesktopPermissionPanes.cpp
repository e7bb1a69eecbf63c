#include "Platform/Desktop/DesktopPermissionPanes.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace platform {

std::vector<DesktopPermissionPanes::Program> DesktopPermissionPanes::candidates(Pane pane) {
    switch (pane) {
    case Pane::accessibility:
        return {{"gnome-control-center", {"universal-access"}}, {"systemsettings", {"kcm_access"}}};
    case Pane::microphone:
    case Pane::systemAudio:
        return {
            {"gnome-control-center", {"sound"}}, {"systemsettings", {"kcm_pulseaudio"}}, {"pavucontrol", {}}};
    case Pane::shortcuts:
        return {{"systemsettings", {"kcm_keys"}}, {"gnome-control-center", {"keyboard"}}};
    case Pane::calendars:
        return {{"gnome-control-center", {"online-accounts"}}, {"gnome-calendar", {}}, {"evolution", {}}};
    }
    return {};
}

void DesktopPermissionPanes::open(Pane pane) {
    for (const Program& program : candidates(pane)) {
        const QString path = QStandardPaths::findExecutable(QString::fromStdString(program.name));
        if (path.isEmpty()) {
            continue;
        }
        QStringList arguments;
        for (const std::string& argument : program.arguments) {
            arguments << QString::fromStdString(argument);
        }
        QProcess::startDetached(path, arguments);
        return;
    }
}

} // namespace platform
