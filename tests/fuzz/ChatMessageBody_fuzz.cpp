// libFuzzer target for the chat message body: a message stanza as it comes off the wire, read by the
// stanza reader into a chat message. The input is a whole stanza ("<..."), the JSON text of a body
// ("{..." or "[..."), or else the makings of a hostile body around odd addresses and ids, or of a
// message the builder writes, which must read back as written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>

#include "Categories/Date+Milliseconds.h"
#include "Chat/ChatMessageConstants.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Chat/XMPPMessageInterpreter.h"
#include "FuzzCheck.h"
#include "HostileJSON.h"
#include "platform/xmpp/XMPPParser.h"

namespace {

using namespace tovrin;
using xmpp::XMPPMessage;

// The generator names most members with these keys and uses the words as string values, so "type"
// often holds one of the values the reader compares against.
const fuzz::JSONVocabulary vocabulary{{"sourceProfileId", "sourceDisplayName", "targetProfileId", "messageId",
                                       "timestamp", "type", "body", "imageHash", "lat", "lon"},
                                      {"text", "image", "map", "block", "TEMPORARY_VALUE"}};

// The host in generated addresses, and the domain handed to the builder.
const QString domain = QStringLiteral("tovrin.test");

// The stanza as the receiving side has it: written by the sender, read by the stream parser.
XMPPMessage throughTheWire(const XMPPMessage& stanza) {
    // Writing compact XML and parsing it back means the reader sees only what survives
    // serialization, as the receiving side does.
    return XMPPMessage(xmpp::XMPPParser::elementWithXMLString(stanza.compactXMLString()));
}

// A missing type is unknown. `readStanza` demands a message exactly when the type is one of these
// four, so a new kind of message must be added here or every such stanza fails.
bool isKnownType(const std::optional<QString>& type) {
    return type && (*type == kChatJSONTypeTextValue || *type == kChatJSONTypeImageValue ||
                    *type == kChatJSONTypeLocationValue || *type == kChatJSONTypeBlockValue);
}

// A location message with no position passes. One with a position must have finite coordinates
// that `Coordinate::isValid` accepts.
void checkLocation(const ChatMessage& message) {
    const auto* location = dynamic_cast<const LocationMessage*>(&message);
    if (!location || !location->location()) return;
    const Coordinate position = *location->location();
    TOVRIN_FUZZ_CHECK(std::isfinite(position.latitude) && std::isfinite(position.longitude) &&
                      position.isValid());
}

// Returns null when the interpreter refuses the stanza or its type is unknown. Otherwise it builds
// the message once per status and checks that each carries the reader's id, profiles, date and
// that status. It returns the last one, built with Received.
std::shared_ptr<ChatMessage> readStanza(const XMPPMessage& stanza) {
    const auto reader = XMPPMessageInterpreter::interpreterWithXMPPMessage(stanza);
    if (!reader) return nullptr;
    // This check means any stanza with no id, or an empty one, must be refused by the interpreter.
    TOVRIN_FUZZ_CHECK(!reader->messageID().isEmpty() && reader->messageID() == stanza.elementID());
    // The 64-bit millisecond range, and the rounding of its way through seconds.
    const double milliseconds = reader->sentDate().millisecondsSince1970();
    // The absolute value of an infinity exceeds the bound, so infinite dates fail here as NaN
    // does.
    TOVRIN_FUZZ_CHECK(!std::isnan(milliseconds) && std::abs(milliseconds) <= 9.3e18);
    std::shared_ptr<ChatMessage> last;
    for (const quint32 status : {ChatMessageStatusSent, ChatMessageStatusFailed, ChatMessageStatusReceived}) {
        const auto message = reader->chatMessageWithStatus(status);
        TOVRIN_FUZZ_CHECK(bool(message) == isKnownType(reader->messageType()));
        // With the check above, a null is reached only on the first pass and only for an unknown
        // type.
        if (!message) return nullptr;
        TOVRIN_FUZZ_CHECK(message->messageID() == reader->messageID() &&
                          message->senderProfileID() == reader->senderProfileID() &&
                          message->targetProfileID() == reader->targetProfileID() &&
                          message->status() == status && message->sentDate() == reader->sentDate());
        checkLocation(*message);
        last = message;
    }
    return last;
}

// A null QString, unlike an empty one, leaves that attribute out. This is how `address` drops
// "from" or "to", and a null id gives a stanza with no id.
XMPPMessage stanzaWithBody(const QString& body, const QString& id = QStringLiteral("m1"),
                           const QString& from = QStringLiteral("peer@tovrin.test/phone"),
                           const QString& to = QStringLiteral("me@tovrin.test")) {
    XMPPMessage stanza = XMPPMessage::messageWithType(QStringLiteral("chat"));
    if (!from.isNull()) stanza.addAttributeWithName(QStringLiteral("from"), from);
    if (!to.isNull()) stanza.addAttributeWithName(QStringLiteral("to"), to);
    if (!id.isNull()) stanza.setElementID(id);
    stanza.addBody(body);
    return throughTheWire(stanza);
}

QString address(FuzzedDataProvider& input, const QString& usual) {
    // The four forms are: absent, up to 64 arbitrary bytes, a random local part at the test
    // domain, or the usual address. Bytes that are not UTF-8 become replacement characters.
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return QString();
        case 1:
            return QString::fromStdString(input.ConsumeRandomLengthString(64));
        case 2:
            return QString::fromStdString(input.ConsumeRandomLengthString(16)) + QLatin1Char('@') + domain;
        default:
            return usual;
    }
}

void readHostileBody(FuzzedDataProvider& input) {
    // Half the runs keep a plain id, so the bytes go to the addresses and body instead.
    const QString id = input.ConsumeBool() ? QStringLiteral("m1")
                                           : QString::fromStdString(input.ConsumeRandomLengthString(64));
    const QString from = address(input, QStringLiteral("peer@tovrin.test/phone"));
    const QString to = address(input, QStringLiteral("me@tovrin.test"));
    // The body takes whatever the provider has left after the id and addresses.
    const QByteArray body = fuzz::HostileJSON(input, vocabulary).objectText();
    readStanza(stanzaWithBody(QString::fromUtf8(body), id, from, to));
}

double coordinate(FuzzedDataProvider& input) {
    // Half the values fall within ±200, around the edges of valid latitude and longitude. The
    // other half come from the provider's full double range.
    return input.ConsumeBool() ? input.ConsumeFloatingPointInRange(-200.0, 200.0)
                               : input.ConsumeFloatingPoint<double>();
}

Date sentDate(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return Date(input.ConsumeFloatingPoint<double>());
        case 1:
            return Date::fromMillisecondsSince1970(double(input.ConsumeIntegral<qint64>()));
        default:
            return Date(input.ConsumeFloatingPointInRange(0.0, 4'000'000'000.0));
    }
}

// What the member sends reads back as sent: the same kind, text, photo, position (or none, for one
// that is no position) and sent time, to the millisecond the stanza carries.
void readWrittenMessage(FuzzedDataProvider& input) {
    // 0 is text, 1 an image hash, 2 a location. The payload and both coordinates are drawn every
    // time, so the byte layout after this does not depend on the kind.
    const int kind = input.ConsumeIntegralInRange(0, 2);
    const QString payload = QString::fromStdString(input.ConsumeRandomLengthString(1024));
    const double latitude = coordinate(input);
    const double longitude = coordinate(input);
    const Date date = sentDate(input);
    const QString id = QStringLiteral("b6c0a6d4-0c1e-4a57-9a51-5d1f3f0b8f3e");
    XMPPMessage stanza =
        kind == 0 ? XMPPMessageBuilder::xmppMessageWithText(id, payload, "7", "42", domain, date)
        : kind == 1
            ? XMPPMessageBuilder::xmppMessageWithImageMediaHash(id, payload, "7", "42", domain, date)
            : XMPPMessageBuilder::xmppMessageWithLocation(id, latitude, longitude, "7", "42", domain, date);
    // The builder's stanza gets a "from" whose local part is "7", matching the sender the check
    // below expects.
    stanza.addAttributeWithName(QStringLiteral("from"), QStringLiteral("7@tovrin.test"));
    const auto message = readStanza(throughTheWire(stanza));
    // A stanza the builder wrote must always be read into a message.
    TOVRIN_FUZZ_CHECK(message && message->senderProfileID() == "7" && message->targetProfileID() == "42");
    // The expected date goes through the builder's timestamp and back to whole milliseconds, so
    // sub-millisecond fractions are compared after the same rounding the stanza imposes.
    TOVRIN_FUZZ_CHECK(message->sentDate() == tvr_dateWithWholeMillisecondsSince1970(
                                                 double(XMPPMessageBuilder::timestampForDate(date))));
    if (kind == 0) {
        const auto* text = dynamic_cast<const TextMessage*>(message.get());
        TOVRIN_FUZZ_CHECK(text && text->text() == payload);
    } else if (kind == 1) {
        const auto* image = dynamic_cast<const ImageMediaHashMessage*>(message.get());
        TOVRIN_FUZZ_CHECK(image && image->imageMediaHash() == payload);
    } else {
        const auto* location = dynamic_cast<const LocationMessage*>(message.get());
        const Coordinate sent{latitude, longitude};
        // No position is expected when either coordinate is not finite or `isValid` refuses the
        // pair; otherwise the exact pair sent is expected.
        const bool position = std::isfinite(latitude) && std::isfinite(longitude) && sent.isValid();
        TOVRIN_FUZZ_CHECK(location &&
                          location->location() == (position ? std::optional(sent) : std::nullopt));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte decides the route. '<' is parsed as XML and read only if it is a message
    // element. '{' or '[' becomes a body whole. Any other first byte is dropped and its parity
    // picks the mode: 'a' (0x61, odd) gives a written message.
    if (size == 0) return 0;
    // Bytes that are not UTF-8 become replacement characters before any parsing.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (data[0] == '<') {
        const auto element = xmpp::XMPPParser::elementWithXMLString(text);
        if (!element.isNull() && element.name() == QLatin1String("message")) readStanza(XMPPMessage(element));
    } else if (data[0] == '{' || data[0] == '[') {
        readStanza(stanzaWithBody(text));
    } else {
        FuzzedDataProvider input(data + 1, size - 1);
        if (data[0] % 2 == 0) {
            readHostileBody(input);
        } else {
            readWrittenMessage(input);
        }
    }
    return 0;
}
