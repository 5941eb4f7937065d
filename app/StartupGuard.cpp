/*
 * Holds back Qt's messages from the guard's construction until one of two ends. A fatal message
 * makes the handler print the explanation and all that was held, then end the process; release()
 * puts the earlier handler back and replays them. Qt's handler is a plain function, so the
 * messages sit in one list for the whole process rather than in the guard.
 */
#include "StartupGuard.h"

#include "StartupExplanation.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tapspire {

namespace {

// Holds copies, because the context's pointers need not outlive the handler's call. File, line and
// function are not kept, so a replayed message has none.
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
    // One line in the player's words, then what Qt said, as Qt would have printed it: its warnings
    // name the cause (the display it could not connect to, the plugin it could not find), its
    // fatal message the plugins it has.
    QStringList said;
    for (const HeldMessage& held : heldMessages())
        said.append(held.text);
    said.append(text);
    const StartupExplanation::Displays displays{qEnvironmentVariable("DISPLAY"),
                                                qEnvironmentVariable("WAYLAND_DISPLAY"),
                                                qEnvironmentVariable("QT_QPA_PLATFORM")};
    QByteArray out = StartupExplanation::summary(displays, said).toLocal8Bit() + '\n';
    const auto append = [&out](QtMsgType heldType, const QMessageLogContext& heldContext, const QString& heldText) {
        QByteArray line = qFormatLogMessage(heldType, heldContext, heldText).toLocal8Bit();
        while (line.endsWith('\n'))
            line.chop(1);
        out += line + '\n';
    };
    for (const HeldMessage& held : heldMessages()) {
        // The context stores only a pointer into this array, which therefore has to live until the
        // message is formatted.
        const QByteArray category = held.category.toUtf8();
        const QMessageLogContext heldContext(nullptr, 0, nullptr,
                                             category.isEmpty() ? "default" : category.constData());
        append(held.type, heldContext, held.text);
    }
    append(type, context, StartupExplanation::withoutBlanketAdvice(text));
    std::fputs(out.constData(), stderr);
    // _Exit() need not flush streams, and it runs no destructors or exit handlers. Leaving here
    // also keeps control from returning to Qt, which would abort.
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
    // The destructor calls this again; a second pass would put previous_ back over a handler
    // installed since.
    if (released_)
        return;
    released_ = true;
    // The handler is swapped before the replay, or holdMessage could append to the list while the
    // loop walks it.
    qInstallMessageHandler(previous_);
    for (const HeldMessage& held : heldMessages()) {
        const QByteArray category = held.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? "default" : category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages().clear();
}

} // namespace tapspire
