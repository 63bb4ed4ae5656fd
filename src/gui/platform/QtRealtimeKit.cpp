/*
 * Talks to the RealtimeKit service on the system D-Bus. Call sends one message, blocking for at
 * most kTimeoutMs, and turns an error reply into text. Property reads one numeric property through
 * the standard Properties interface. QueryLimits reads the largest allowed priority and the
 * RT-time limit. MakeThreadRealtime asks the service to raise a kernel thread to a given priority.
 * No state is kept between calls; only the constants are shared.
 */
#include "gui/platform/QtRealtimeKit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace bv::gui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// A reply that does not arrive within this time comes back from the call as an error message, so
// Call reports a timeout as a failure like any other.
constexpr int kTimeoutMs = 2000;

// One blocking call; the reply, or an error text.
bool Call(const QDBusMessage& message, QDBusMessage& reply, std::string& error) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        error = "no system D-Bus";
        return false;
    }
    reply = bus.call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The readable error text is preferred; when the service sent none, the error name stands
        // in, so the error is never left empty on failure.
        error = reply.errorMessage().isEmpty() ? reply.errorName().toStdString() : reply.errorMessage().toStdString();
        return false;
    }
    return true;
}

bool Property(const QString& name, qlonglong& value, std::string& error) {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // Get takes the interface name and then the property name; here the interface is the service
    // name itself.
    get << kService << name;
    QDBusMessage reply;
    if (!Call(get, reply, error)) return false;
    if (reply.arguments().isEmpty()) {
        error = "no value for " + name.toStdString();
        return false;
    }
    bool ok = false;
    // The value arrives wrapped in a QDBusVariant. When the inner variant cannot be converted to a
    // 64-bit integer, ok stays false, and the caller must then not use value.
    value = reply.arguments().first().value<QDBusVariant>().variant().toLongLong(&ok);
    if (!ok) error = "unreadable " + name.toStdString();
    return ok;
}

}  // namespace

bool QtRealtimeKit::QueryLimits(Limits& limits, std::string& error) {
    qlonglong priority = 0;
    qlonglong rttime = 0;
    // The reads stop at the first failure, so the RT-time limit is not asked for when the priority
    // could not be read.
    if (!Property(QStringLiteral("MaxRealtimePriority"), priority, error)) return false;
    if (!Property(QStringLiteral("RTTimeUSecMax"), rttime, error)) return false;
    // Limits is written only after both reads succeed; on any failure the caller's struct is left
    // as it was.
    limits.maxPriority = static_cast<int>(priority);
    limits.rttimeUsecMax = static_cast<int64_t>(rttime);
    return true;
}

bool QtRealtimeKit::MakeThreadRealtime(uint64_t kernelThreadId, int priority, std::string& error) {
    // The method lives on an interface that has the same name as the service.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("MakeThreadRealtime"));
    // The casts choose the D-Bus argument types: qulonglong is sent as an unsigned 64-bit value
    // and uint as an unsigned 32-bit value, which is what the service's method signature expects.
    call << QVariant::fromValue(static_cast<qulonglong>(kernelThreadId))
         << QVariant::fromValue(static_cast<uint>(priority));
    QDBusMessage reply;
    // The reply carries nothing needed here; success means only that no error reply came back.
    return Call(call, reply, error);
}

}  // namespace bv::gui
