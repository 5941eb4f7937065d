#include "StartupGuard.h"

#include "StartupExplanation.h"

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
    // One line in the player's words, then Qt's own fatal message; the warnings that led up to it
    // only name the same failure again, so they stay held.
    QStringList said;
    for (const HeldMessage& held : heldMessages())
        said.append(held.text);
    said.append(text);
    const StartupExplanation::Displays displays{qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY")};
    const QByteArray summary = StartupExplanation::summary(displays, said).toLocal8Bit();
    QByteArray qtMessage = qFormatLogMessage(type, context, text).toLocal8Bit();
    while (qtMessage.endsWith('\n'))
        qtMessage.chop(1);
    std::fprintf(stderr, "%s\n%s\n", summary.constData(), qtMessage.constData());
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
    qInstallMessageHandler(previous_);
    for (const HeldMessage& held : heldMessages()) {
        const QByteArray category = held.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? "default" : category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages().clear();
}

} // namespace tapspire
