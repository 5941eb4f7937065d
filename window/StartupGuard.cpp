/*
 * Holds back Qt's messages while a guard is active, then replays them in their order of arrival
 * through the handler that was installed before it. The constructor puts holdMessage in place,
 * which queues non-fatal messages; a fatal one prints a hint about the display variables and ends
 * the process with status 1.
 */
#include "StartupGuard.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tapspire {

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

std::vector<HeldMessage>& heldMessages()
{
    static std::vector<HeldMessage> messages;
    return messages;
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        heldMessages().push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "tapspire-blitz: cannot open a display (DISPLAY=%s, WAYLAND_DISPLAY=%s); "
                 "start it from a desktop session, or under xvfb-run\n",
                 display.isEmpty() ? "unset" : display.constData(),
                 wayland.isEmpty() ? "unset" : wayland.constData());
    // _Exit runs no destructors or exit handlers and need not flush streams, so the flush comes
    // first.
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

StartupGuard::StartupGuard()
    : previous_(qInstallMessageHandler(holdMessage))
{
}

StartupGuard::~StartupGuard()
{
    release();
}

void StartupGuard::release()
{
    if (released_)
        return;
    released_ = true;
    // Put back before the replay; otherwise each replayed message would return to holdMessage and
    // grow the vector being walked.
    qInstallMessageHandler(previous_);
    for (const HeldMessage& held : heldMessages()) {
        const QByteArray category = held.category.toUtf8();
        // The context stores only the pointer, so category has to stay alive until the message is
        // output.
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? "default" : category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages().clear();
}

} // namespace tapspire
