/*
 * Keeps the push registration going and turns a tapped message into a link request. Set-up
 * connects the push signals first, then checks that push can be used, and only then listens for
 * invocations and obtains a token. A token, whether already held or newly registered, is posted to
 * the configured address. An invocation is decoded, its link code is read from the JSON, and the
 * full link is dispatched through a static signal.
 */
#include "readerlibrary/push/GCMService.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/LocalStore.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "readerlibrary/analytics/AnalyticsEvent.h"
#include "readerlibrary/utils/AP.h"
#include "readerlibrary/utils/DeviceId.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {
const QString kTag = QStringLiteral("GCMService");
GCMService* g_instance = nullptr;
QString g_shortLinkBase = QStringLiteral("http://bit.ly/");
}  // namespace

GCMService* GCMService::getInstance() {
    if (!g_instance) {
        g_instance = new GCMService;
        // Runs after g_instance is set, so a call to getInstance from within the set-up gets this
        // object instead of making another.
        g_instance->init();
    }
    return g_instance;
}

GCMService::GCMService() = default;

QString GCMService::shortLinkBase() { return g_shortLinkBase; }
void GCMService::setShortLinkBase(const QString& base) { g_shortLinkBase = base; }

// The app properties must hold the sender id by now, since it is read once here.
void GCMService::init() {
    m_push = PushMessaging::create(AP::i()->googleSenderId);
    m_push->messageReceived.add(
        [](const QVariantMap& message) {
            for (auto it = message.begin(); it != message.end(); ++it)
                Log::info(kTag, QStringLiteral("message %1 = %2").arg(it.key(), it.value().toString()));
        },
        this);
    // The signal's own argument is ignored; the token is asked from the push object, the same
    // source that sendToken uses.
    m_push->registered.add(
        [this](const QString&) {
            m_id = m_push->registrationToken();
            sendToken();
        },
        this);
    // The unregistered event carries the registration token it gave up: it is
    // logged shortened like every token.
    m_push->unregistered.add(
        [](const QString& token) { Log::warn(kTag, QStringLiteral("unregistered: %1").arg(Log::redact(token))); }, this);
    const QList<QPair<Signal<const QString&>*, QString>> logged{{&m_push->error, "error"},
                                                                {&m_push->recoverableError, "recoverable error"},
                                                                {&m_push->registrationError, "registration error"},
                                                                {&m_push->resourceError, "resource error"}};
    for (const auto& entry : logged) {
        // Copied for the lambda, which outlives the loop and its list.
        const QString name = entry.second;
        entry.first->add([name](const QString& p) { Log::warn(kTag, QStringLiteral("%1: %2").arg(name, p)); }, this);
    }

    m_push->setVibrate(true);
    m_push->setForegroundNotifications(true);
    QString error;
    // A failed check ends the set-up: no invocation listener is added and no registration is
    // started, so tapped links are not handled either.
    if (!m_push->check(&error)) {
        Log::warn(kTag, error);
        return;
    }
    m_push->refreshResources();
    Runtime::invoke().add([this](const QStringList& args, const QString&) { onInvoke(args); }, this);
    // A token from an earlier registration is sent again at each set-up, without looking at the
    // stored tokenSent flag. With none, registerDevice is called and the registered handler above
    // does the sending.
    const QString token = m_push->registrationToken();
    if (token.isEmpty()) {
        m_push->registerDevice();
    } else {
        Log::info(kTag, QStringLiteral("registration token %1").arg(Log::redact(token)));
        m_id = token;
        sendToken();
    }
}

// Posts the current token as a form. Without a configured address it only logs, and nothing tries
// again until the next registration or set-up. A missing device id is sent as an empty field.
void GCMService::sendToken() {
    const QString url = AP::i()->tokenRegistrationUrl;
    if (url.isEmpty()) {
        Log::warn(kTag, QStringLiteral("no token registration address; the token is not sent"));
        return;
    }
    const QByteArray body = HttpRequest::formBody({{"aws_type", "GCM"},
                                                   {"app_bundle_id", AP::i()->appStoreID},
                                                   {"token", m_push->registrationToken()},
                                                   {"device_id", DeviceId::id().value_or(QString())}});
    auto* request = new HttpRequest(this);
    connect(request, &HttpRequest::finished, this, [request](const HttpResult& r) {
        // Deleted later and not at once, because this runs inside the request's own signal. The
        // service is its parent, so an unanswered request goes with the service.
        request->deleteLater();
        Log::info(kTag, QStringLiteral("token registration answered %1: %2").arg(r.status).arg(r.ok() ? r.text().left(200) : r.errorText));
        // Only an answer with a success status means the hub has the token.
        if (!r.ok()) return;
        LocalStore* store = LocalStore::named(QStringLiteral("rzstore"));
        store->setValue(QStringLiteral("tokenSent"), true);
        store->flush();
    });
    request->post(QUrl(url), body, {{"Content-Type", "application/x-www-form-urlencoded"}});
}

// Looks at the first argument only. An invocation that carries no link, such as an ordinary start,
// ends quietly at one of the two returns.
void GCMService::onInvoke(const QStringList& arguments) {
    if (arguments.isEmpty()) return;
    const auto link = linkOf(m_push->decodeInvocation(arguments.first()));
    if (!link) return;
    openLinkRequested().dispatch(g_shortLinkBase + link->code);
    AnalyticsEvent::pushUrlVisited(link->messageId);
}

// An info text of {"u":"abc","i":7} gives the code "abc" and the number 7. Text that does not
// parse yields a document that is no object, hence no link. The number is optional: if it is
// missing or not a JSON number it becomes 0, while an empty code rejects the message.
std::optional<GCMService::PushedLink> GCMService::linkOf(const QVariantMap& data) {
    if (!data.contains(QStringLiteral("info"))) return std::nullopt;
    const QJsonDocument info = QJsonDocument::fromJson(data.value(QStringLiteral("info")).toString().toUtf8());
    if (!info.isObject()) return std::nullopt;
    const QJsonObject message = info.object();
    const QString code = message.value(QStringLiteral("u")).toString();
    if (code.isEmpty()) return std::nullopt;
    return PushedLink{code, message.value(QStringLiteral("i")).toInt()};
}

// Static and made on first use, so a listener can be added before the service exists and stays
// when the service is deleted.
Signal<const QString&>& GCMService::openLinkRequested() {
    static Signal<const QString&> s;
    return s;
}

// The next getInstance runs the whole set-up again. The short link base and the listeners of
// openLinkRequested are not reset.
void GCMService::resetForTests() {
    delete g_instance;
    g_instance = nullptr;
}
