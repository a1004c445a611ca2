/*
 * Tests how chat messages are written as XMPP chat stanzas with a JSON body and read back into
 * typed chat messages. XMPPMessageBuilder produces the stanza, throughTheWire serializes and
 * reparses it as a peer would receive it, and XMPPMessageInterpreter turns it into a text, image,
 * location or block message at the status the caller passes. The later tests follow location
 * messages through the persistent store and check how the stored location text is parsed again.
 * Most tests are tables of cases, each labelled with SCOPED_TRACE so a failure names its input.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "Chat/BlockMessage.h"
#include "Chat/ChatMessageConstants.h"
#include "Chat/DirectedMessageCategorizer.h"
#include "Chat/ImageMediaHashMessage.h"
#include "Chat/LocationMessage.h"
#include "Chat/TextMessage.h"
#include "Chat/XMPPMessageBuilder.h"
#include "Chat/XMPPMessageInterpreter.h"
#include "Persistence/TemporaryStore.h"
#include "Persistence/databasewrapper/Cursor.h"
#include "platform/foundation/JSON.h"
#include "platform/xmpp/XMPPParser.h"

namespace tovrin {
namespace {

using xmpp::XMPPMessage;

const QString domain = QStringLiteral("tovrin.test");

// On malformed JSON or a non-object document Qt returns an empty object, so callers detect a
// failed parse with isEmpty.
QJsonObject parsedObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The stanza as it comes off the wire: written, then parsed again.
XMPPMessage throughTheWire(const XMPPMessage& message) {
    // Writing the compact XML and parsing it again shows anything the XML escaping loses, such as
    // characters XML cannot carry.
    return XMPPMessage(xmpp::XMPPParser::elementWithXMLString(message.compactXMLString()));
}

// A received chat stanza from "peer" to "me" whose body is the given JSON text.
XMPPMessage stanzaWithBody(const QString& bodyJSON, const QString& id = QStringLiteral("m1")) {
    XMPPMessage message = XMPPMessage::messageWithType("chat");
    message.addAttributeWithName("from", "peer@tovrin.test/phone");
    message.addAttributeWithName("to", "me@tovrin.test");
    // A null id leaves the id attribute unset, while an empty but non-null id sets it to "", so
    // the "no id" and "empty id" cases reach the interpreter differently.
    if (!id.isNull()) message.setElementID(id);
    message.addBody(bodyJSON);
    return message;
}

// Received is the default status because most stanzas built here arrive from a peer.
std::shared_ptr<ChatMessage> readMessage(const XMPPMessage& message,
                                         quint32 status = ChatMessageStatusReceived) {
    const auto interpreter = XMPPMessageInterpreter::interpreterWithXMPPMessage(message);
    // Yields nullptr both when the interpreter rejects the stanza and when it gives no message for
    // the body, as happens with an unknown type.
    return interpreter ? interpreter->chatMessageWithStatus(status) : nullptr;
}

// Seconds become milliseconds by rounding to the nearest whole number, with halves going away from
// zero. Anything below zero, including NaN and -0.0004, gives 0. Anything above the quint64 range,
// infinity included, saturates at its maximum.
TEST(XMPPMessageBuilder, WritesTheTimestampInWholeMillisecondsWithoutUndefinedCasts) {
    struct Case {
        double seconds;
        quint64 timestamp;
    };
    // For example, 1.03125 s is 1031.25 ms and rounds down to 1031, while 1.0625 s is 1062.5 ms
    // and rounds up to 1063.
    const Case cases[] = {
        {1.0625, 1063},  // 1062.5 rounds away from zero
        {1.03125, 1031},
        {1'700'000'000.1234, 1'700'000'000'123},
        {0, 0},
        {-0.0004, 0},
        {-1.5, 0},  // before 1970
        {-1e300, 0},
        {std::nan(""), 0},
        {9'223'372'036'854'775.808, 9'223'372'036'854'775'808ULL},  // 2^63 keeps its unsigned value
        {1e300, std::numeric_limits<quint64>::max()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<quint64>::max()},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(XMPPMessageBuilder::timestampForDate(Date(testCase.seconds)), testCase.timestamp)
            << testCase.seconds;
    }
}

TEST(XMPPMessageBuilder, WritesEachKindAsAChatStanzaWithEveryBodyMember) {
    // 1.0625 s is written as 1063 ms, which the timestamp check below expects.
    const Date sent(1.0625);
    struct Case {
        XMPPMessage stanza;
        QString type;
        // The "body" member: the text, or the payload's JSON compared as a value.
        QJsonValue payload;
    };
    // Each builder takes the message id, its payload, the source profile "7", the target profile
    // "42", the domain and the sent date.
    const Case cases[] = {
        {XMPPMessageBuilder::xmppMessageWithText("m1", "hello there", "7", "42", domain, sent), "text",
         QStringLiteral("hello there")},
        {XMPPMessageBuilder::xmppMessageWithImageMediaHash("m1", "abc123", "7", "42", domain, sent), "image",
         QJsonObject{{"imageHash", "abc123"}}},
        {XMPPMessageBuilder::xmppMessageWithLocation("m1", 52.5, -13.25, "7", "42", domain, sent), "map",
         QJsonObject{{"lat", 52.5}, {"lon", -13.25}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.type.toStdString());
        const XMPPMessage& stanza = testCase.stanza;
        EXPECT_EQ(stanza.name(), "message");
        EXPECT_EQ(stanza.type(), "chat");
        // The recipient is the target profile at the domain. The sender is left unset here and is
        // added later by the chat client.
        EXPECT_EQ(stanza.toStr(), "42@tovrin.test");
        EXPECT_EQ(stanza.elementID(), "m1");
        EXPECT_FALSE(stanza.hasAttribute("from"));
        // The body is the stanza's only child element.
        ASSERT_EQ(stanza.childCount(), 1);
        const QString bodyText = stanza.body();
        // The body must be compact JSON: no line breaks and no space after a colon or a comma.
        EXPECT_FALSE(bodyText.contains('\n') || bodyText.contains("\": ") || bodyText.contains(", \""))
            << bodyText.toStdString();
        const QJsonObject body = parsedObject(bodyText);
        ASSERT_FALSE(body.isEmpty()) << bodyText.toStdString();
        // Six named members plus "body".
        EXPECT_EQ(body.size(), 7);
        EXPECT_EQ(body.value("sourceProfileId"), "7");
        EXPECT_EQ(body.value("sourceDisplayName"), "TEMPORARY_VALUE");
        EXPECT_EQ(body.value("targetProfileId"), "42");
        EXPECT_EQ(body.value("messageId"), "m1");
        EXPECT_EQ(body.value("timestamp").toInteger(), 1063);
        EXPECT_EQ(body.value("type"), testCase.type);
        // "body" is always a string. For image and location messages it holds a second, nested
        // JSON text, which the test parses again before comparing.
        ASSERT_TRUE(body.value("body").isString());
        if (testCase.payload.isString()) {
            EXPECT_EQ(body.value("body"), testCase.payload);
        } else {
            EXPECT_EQ(QJsonValue(parsedObject(body.value("body").toString())), testCase.payload);
        }
    }
}

TEST(XMPPMessageBuilder, WrapsAFinishedBodyObjectAndItReadsBackAsTheSameValue) {
    // The string mixes quotes, XML markup, an ampersand, a newline, non-ASCII text and an emoji.
    // The timestamp is 2^53 + 1, which a double cannot hold exactly, so the equality below also
    // checks that integer precision survives.
    const QJsonObject body{{"type", "text"},
                           {"body", "a \"quoted\" </body> & <x/>\nline ü 😀"},
                           {"timestamp", qint64(9'007'199'254'740'993)},
                           {"extra", QJsonArray{1, "two", QJsonValue::Null}}};
    XMPPMessage stanza = XMPPMessageBuilder::xmppMessageWithBodyDictionary("m9", "42", domain, body);
    // The builder writes no sender, so one is added; the interpreter takes "7" from the local part
    // of this address.
    stanza.addAttributeWithName("from", "7@tovrin.test/phone");
    const auto interpreter = XMPPMessageInterpreter::interpreterWithXMPPMessage(throughTheWire(stanza));
    ASSERT_TRUE(interpreter);
    // The whole body object must come back unchanged, including members the interpreter has no use
    // for and an array that holds null.
    EXPECT_EQ(interpreter->tovrinBodyDictionary(), body);
    EXPECT_EQ(interpreter->messageType(), "text");
    EXPECT_EQ(interpreter->messageID(), "m9");
    EXPECT_EQ(interpreter->senderProfileID(), "7");
    EXPECT_EQ(interpreter->targetProfileID(), "42");
}

TEST(XMPPMessageInterpreter, GivesNoReaderForAStanzaWithoutIdBodyOrBodyObject) {
    struct Case {
        const char* name;
        XMPPMessage stanza;
    };
    // This stanza has an id but no body element.
    XMPPMessage withoutBody = XMPPMessage::messageWithType("chat");
    withoutBody.setElementID("m1");
    // Missing or empty ids and bodies give no reader, and so does a body whose JSON is malformed
    // or is an array, string or number instead of an object.
    const Case cases[] = {
        {"no id", stanzaWithBody(R"({"type":"text","body":"hi"})", QString())},
        {"empty id", stanzaWithBody(R"({"type":"text","body":"hi"})", QStringLiteral(""))},
        {"no body", withoutBody},
        {"empty body", stanzaWithBody("")},
        {"malformed", stanzaWithBody(R"({"type":"text",)")},
        {"array", stanzaWithBody(R"([{"type":"text"}])")},
        {"bare string", stanzaWithBody(R"("text")")},
        {"bare number", stanzaWithBody("5")},
    };
    for (const Case& testCase : cases) {
        EXPECT_FALSE(XMPPMessageInterpreter::interpreterWithXMPPMessage(testCase.stanza)) << testCase.name;
    }
}

TEST(XMPPMessageInterpreter, ReadsEachTypeAndItsPayloadWhateverTheMembersHold) {
    enum Kind { None, Text, Image, Location, Block };
    struct Case {
        const char* body;
        Kind kind;
        // The defaults state what a case expects when it gives no payload: no text, an empty image
        // hash, or no position.
        std::optional<QString> text = std::nullopt;
        QString imageHash = {};
        std::optional<Coordinate> location = std::nullopt;
    };
    // Text comes only from a string "body": a number, null or missing body gives no text, while ""
    // gives empty text. An image hash comes only from a string "body" holding a JSON object whose
    // "imageHash" is a string; an object placed directly in "body" gives none. A location needs
    // both "lat" and "lon" as numbers, or as strings that begin with a number. Leading spaces and
    // trailing junk are allowed, so " 52.5" reads as 52.5 and "-13.4e0x" as -13.4. Latitudes
    // outside ±90, longitudes outside ±180 and an overflowing 1e999 give no position. "type" must
    // be one of the four exact lowercase strings, otherwise there is no message.
    const Case cases[] = {
        {R"({"type":"text","body":"hi"})", Text, "hi"},
        {R"({"type":"text","body":""})", Text, ""},
        {R"({"type":"text"})", Text},
        {R"({"type":"text","body":17})", Text},
        {R"({"type":"text","body":null})", Text},
        {R"({"type":"image","body":"{\"imageHash\":\"h1\"}"})", Image, {}, "h1"},
        {R"({"type":"image","body":"not json"})", Image},
        {R"({"type":"image","body":"[\"h1\"]"})", Image},
        {R"({"type":"image","body":"\"h1\""})", Image},
        {R"({"type":"image","body":"{\"imageHash\":5}"})", Image},
        {R"({"type":"image","body":{"imageHash":"h1"}})", Image},
        {R"({"type":"image"})", Image},
        {R"({"type":"map","body":"{\"lat\":52.5,\"lon\":13.4}"})", Location, {}, {}, Coordinate{52.5, 13.4}},
        {R"({"type":"map","body":"{\"lat\":0,\"lon\":0}"})", Location, {}, {}, Coordinate{0, 0}},
        {R"({"type":"map","body":"{\"lat\":-90,\"lon\":180}"})", Location, {}, {}, Coordinate{-90, 180}},
        {R"({"type":"map","body":"{\"lat\":\" 52.5\",\"lon\":\"-13.4e0x\"}"})",
         Location,
         {},
         {},
         Coordinate{52.5, -13.4}},
        {R"({"type":"map","body":"{\"lat\":52.5}"})", Location},
        {R"({"type":"map","body":"{\"lat\":null,\"lon\":13.4}"})", Location},
        {R"({"type":"map","body":"{\"lat\":[1],\"lon\":{}}"})", Location},
        {R"({"type":"map","body":"{\"lat\":\"north\",\"lon\":13.4}"})", Location},
        {R"({"type":"map","body":"{\"lat\":90.5,\"lon\":13.4}"})", Location},
        {R"({"type":"map","body":"{\"lat\":52.5,\"lon\":-180.5}"})", Location},
        {R"({"type":"map","body":"{\"lat\":1e999,\"lon\":0}"})", Location},
        {R"({"type":"map","body":"[52.5,13.4]"})", Location},
        {R"({"type":"map","body":"52.5,13.4"})", Location},
        {R"({"type":"map","body":{"lat":52.5,"lon":13.4}})", Location},
        {R"({"type":"map"})", Location},
        {R"({"type":"block"})", Block},
        {R"({"type":"block","body":"anything"})", Block},
        {R"({"type":"video","body":"hi"})", None},
        {R"({"type":"Text","body":"hi"})", None},
        {R"({"type":5,"body":"hi"})", None},
        {R"({"type":["text"],"body":"hi"})", None},
        {R"({"type":null,"body":"hi"})", None},
        {R"({"body":"hi"})", None},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        // Failed is passed to show that the status comes from the caller, not from the stanza.
        const auto message = readMessage(stanzaWithBody(testCase.body), ChatMessageStatusFailed);
        if (testCase.kind == None) {
            EXPECT_FALSE(message);
            continue;
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->messageID(), "m1");
        EXPECT_EQ(message->senderProfileID(), "peer");
        EXPECT_EQ(message->targetProfileID(), "me");
        EXPECT_EQ(message->status(), ChatMessageStatusFailed);
        const auto* archivable = dynamic_cast<const ArchivableChatMessage*>(message.get());
        switch (testCase.kind) {
            case Text:
                ASSERT_TRUE(DirectedMessageCategorizer::isTextMessage(message.get()));
                EXPECT_EQ(static_cast<const TextMessage&>(*message).text(), testCase.text);
                break;
            case Image:
                ASSERT_TRUE(DirectedMessageCategorizer::isImageHashMessage(message.get()));
                EXPECT_EQ(static_cast<const ImageMediaHashMessage&>(*message).imageMediaHash(),
                          testCase.imageHash);
                // Every image read here reports a 1 by 1 size.
                EXPECT_EQ(static_cast<const ImageMediaHashMessage&>(*message).imageSize(), QSizeF(1, 1));
                break;
            case Location:
                ASSERT_TRUE(DirectedMessageCategorizer::isLocationMessage(message.get()));
                EXPECT_EQ(static_cast<const LocationMessage&>(*message).location(), testCase.location);
                break;
            case Block:
                EXPECT_TRUE(DirectedMessageCategorizer::isBlockMessage(message.get()));
                break;
            case None:
                break;
        }
        // Block messages are left out of the check that a message came from XMPP.
        if (testCase.kind != Block) {
            EXPECT_TRUE(archivable && archivable->didReceiveFromXMPP());
        }
    }
}

TEST(XMPPMessageInterpreter, ReadsTheTimestampAsWholeMillisecondsAndAnythingUnreadableAsMissing) {
    // The qint64 millisecond range expressed in seconds. Timestamps beyond it are clamped to these
    // bounds.
    constexpr double latest = double(std::numeric_limits<qint64>::max()) / 1000.0;
    constexpr double earliest = double(std::numeric_limits<qint64>::min()) / 1000.0;
    struct Case {
        const char* timestamp;  // the member's JSON, or null for no member
        double seconds;
    };
    // Numbers are cut toward zero to whole milliseconds and then divided by 1000. Strings are read
    // from their leading number, after optional whitespace and a sign, so "1500.9 ms" gives 1.5 s
    // and "ms 1500" gives 0. Null, arrays, objects and booleans count as a missing timestamp,
    // which reads as 0.
    const Case cases[] = {
        {"1063", 1.063},
        {nullptr, 0},
        {"1500.9", 1.5},  // cut toward zero
        {"-1500.9", -1.5},
        {"\"1500\"", 1.5},
        {"\"  \\t1500\"", 1.5},
        {"\"+1500\"", 1.5},
        {"\"-1500\"", -1.5},
        {"\"1500.9 ms\"", 1.5},
        {"\"ms 1500\"", 0},
        {"\"\"", 0},
        {"\"99999999999999999999\"", latest},
        {"\"-99999999999999999999\"", earliest},
        {"1e300", latest},
        {"-1e300", earliest},
        {"null", 0},
        {"[1500]", 0},
        {"{\"ms\":1500}", 0},
        {"true", 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.timestamp ? testCase.timestamp : "missing");
        // A null pointer in a case leaves the timestamp member out of the body entirely.
        const QString member =
            testCase.timestamp ? QStringLiteral(",\"timestamp\":%1").arg(testCase.timestamp) : QString();
        const auto message = readMessage(stanzaWithBody(R"({"type":"text","body":"hi")" + member + "}"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->sentDate(), Date(testCase.seconds));
    }
}

TEST(XMPPMessageInterpreter, TakesMembersAndIdFromTheStanzaNotFromTheBody) {
    // The body's own profile and id members contradict the stanza on purpose.
    const auto message = readMessage(stanzaWithBody(
        R"({"type":"text","body":"hi","sourceProfileId":"other","targetProfileId":"someone","messageId":"m2"})"));
    ASSERT_TRUE(message);
    // Sender and target come from the local parts of the stanza's from and to addresses, and the
    // message id comes from the stanza id.
    EXPECT_EQ(message->senderProfileID(), "peer");
    EXPECT_EQ(message->targetProfileID(), "me");
    EXPECT_EQ(message->messageID(), "m1");
    // For a received message the conversation partner is the sender.
    EXPECT_EQ(message->exchangedInConversationWithProfileID(), "peer");
}

TEST(ChatMessageBody, EachKindReadsBackAsWrittenToTheMillisecond) {
    // The sent date has digits below the millisecond. It is written as 1700000000123 ms, so it
    // reads back as 1700000000.123 s.
    const Date sent(1'700'000'000.1234567);
    const QString text = QStringLiteral("a \"quoted\" </body> <b>&amp;</b>\nü 😀");
    // The hash contains "/", "+" and "=" characters, and the location has six decimal places in
    // each coordinate.
    const XMPPMessage stanzas[] = {
        XMPPMessageBuilder::xmppMessageWithText("t1", text, "7", "42", domain, sent),
        XMPPMessageBuilder::xmppMessageWithImageMediaHash("i1", "hash/+=", "7", "42", domain, sent),
        XMPPMessageBuilder::xmppMessageWithLocation("l1", -33.856784, 151.215297, "7", "42", domain, sent),
    };
    // Each stanza is taken by value because the array is const and a sender attribute must be
    // added to it.
    for (XMPPMessage stanza : stanzas) {
        SCOPED_TRACE(stanza.elementID().toStdString());
        // What the chat client does before reading its own stanza.
        stanza.addAttributeWithName("from", "7@tovrin.test");
        const auto message = readMessage(throughTheWire(stanza), ChatMessageStatusSent);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->messageID(), stanza.elementID());
        EXPECT_EQ(message->senderProfileID(), "7");
        EXPECT_EQ(message->targetProfileID(), "42");
        EXPECT_EQ(message->status(), ChatMessageStatusSent);
        EXPECT_EQ(message->sentDate(), Date(1'700'000'000.123));
        if (const auto* textMessage = dynamic_cast<const TextMessage*>(message.get())) {
            EXPECT_EQ(textMessage->text(), text);
        } else if (const auto* image = dynamic_cast<const ImageMediaHashMessage*>(message.get())) {
            EXPECT_EQ(image->imageMediaHash(), "hash/+=");
        } else {
            const auto* location = dynamic_cast<const LocationMessage*>(message.get());
            ASSERT_TRUE(location);
            EXPECT_EQ(location->location(), (Coordinate{-33.856784, 151.215297}));
        }
    }
}

// Found by the fuzzer: U+FFFE and U+FFFF, which XML cannot carry, were dropped from the stanza, so
// the peer read another text than the member sent.
TEST(ChatMessageBody, ACharacterXMLCannotCarryReadsBackAsWritten) {
    const QString text = QStringLiteral("a") + QChar(0xFFFF) + "b" + QChar(0xFFFE) + "\\uffff";
    const QString hash = QStringLiteral("h") + QChar(0xFFFF);
    const XMPPMessage stanzas[] = {
        XMPPMessageBuilder::xmppMessageWithText("t1", text, "7", "42", domain, Date(1)),
        XMPPMessageBuilder::xmppMessageWithImageMediaHash("i1", hash, "7", "42", domain, Date(1)),
    };
    for (XMPPMessage stanza : stanzas) {
        SCOPED_TRACE(stanza.elementID().toStdString());
        stanza.addAttributeWithName("from", "7@tovrin.test");
        const auto message = readMessage(throughTheWire(stanza), ChatMessageStatusSent);
        // A null message fails both casts and then fails the image assertion below.
        if (const auto* textMessage = dynamic_cast<const TextMessage*>(message.get())) {
            EXPECT_EQ(textMessage->text(), text);
        } else {
            const auto* image = dynamic_cast<const ImageMediaHashMessage*>(message.get());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->imageMediaHash(), hash);
        }
    }
}

TEST(ChatMessageBody, ANonFiniteLocationStillWritesJSONAndReadsBackWithoutPosition) {
    // NaN and infinity are not valid JSON numbers, but the body must still parse, and the message
    // reads back as a location with no position.
    XMPPMessage stanza = XMPPMessageBuilder::xmppMessageWithLocation(
        "l1", std::nan(""), std::numeric_limits<double>::infinity(), "7", "42", domain, Date(1));
    stanza.addAttributeWithName("from", "7@tovrin.test");
    const auto message = readMessage(throughTheWire(stanza), ChatMessageStatusSent);
    const auto* location = dynamic_cast<const LocationMessage*>(message.get());
    // On failure, the body text is printed so the JSON that was written can be seen.
    ASSERT_TRUE(location) << stanza.body().toStdString();
    EXPECT_FALSE(location->location());
}

TEST(ChatMessageBody, ALocationWithoutPositionGoesThroughTheStoreAndComesBackWithout) {
    test::TemporaryStore files;
    const auto store = files.make();
    // "lat" is not a number and "lon" is missing, so the message is read as a location without a
    // position.
    const auto read =
        readMessage(stanzaWithBody(R"({"type":"map","body":"{\"lat\":\"?\"}","timestamp":5000})"));
    ASSERT_TRUE(read);
    ASSERT_TRUE(test::await(store->saveDirectedMessages({read})));

    auto cursor = files.open()->executeSQL("SELECT locationString FROM ChatMessages WHERE messageID = 'm1';");
    const auto row = cursor->nextObject();
    ASSERT_TRUE(row);
    // A missing position is stored as an empty string.
    EXPECT_EQ(row->stringForColumn(0), QString(""));

    const auto messages = test::await(store->getChatMessagesExchangedWithProfileID("peer", Date(10), 50));
    ASSERT_EQ(messages.size(), 1u);
    const auto* location = dynamic_cast<const LocationMessage*>(messages[0].get());
    ASSERT_TRUE(location);
    EXPECT_FALSE(location->location());
    // The body's 5000 ms timestamp comes back from the store as 5 s.
    EXPECT_EQ(location->sentDate(), Date(5));
}

TEST(ChatMessageBody, AStoredLocationTextReadsBackOnlyWhenItIsAPosition) {
    struct Case {
        const char* stored;
        std::optional<Coordinate> location;
    };
    // The stored form is "lat,lon" with six decimals. A position is read back only from exactly
    // two finite numbers within the latitude and longitude ranges.
    const Case cases[] = {
        {"52.500000,13.400000", Coordinate{52.5, 13.4}},
        {"0.000000,0.000000", Coordinate{0, 0}},
        {"", std::nullopt},
        {"52.5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"north,13.4", std::nullopt},
        {"52.5,", std::nullopt},
        {"nan,13.4", std::nullopt},
        {"inf,13.4", std::nullopt},
        {"90.5,13.4", std::nullopt},
        {"52.5,180.5", std::nullopt},
    };
    test::TemporaryStore files;
    const auto store = files.make();
    // Every case saves the same id "l" into one store, and the test expects a single stored row
    // each time.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        // The message is saved with position 1,1 and its column is then overwritten, so whatever
        // position is read back comes only from the stored text.
        const auto message = std::make_shared<LocationMessage>(
            "l", "peer", "me", Date(1), ChatMessageStatusReceived, Coordinate{1, 1}, true);
        ASSERT_TRUE(test::await(store->saveDirectedMessages({message})));
        files.open()->executeSQL(
            QStringLiteral("UPDATE ChatMessages SET locationString = '%1' WHERE messageID = 'l';")
                .arg(testCase.stored));
        const auto messages = test::await(store->getChatMessagesExchangedWithProfileID("peer", Date(10), 50));
        ASSERT_EQ(messages.size(), 1u);
        const auto* location = dynamic_cast<const LocationMessage*>(messages[0].get());
        ASSERT_TRUE(location);
        EXPECT_EQ(location->location(), testCase.location);
    }
}

}  // namespace
}  // namespace tovrin
