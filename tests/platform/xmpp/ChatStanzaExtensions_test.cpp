/*
 * Tests builders and readers for chat stanza extensions: a deletion marker element, message
 * carbons, and chat markers carrying a store processing hint. Builders are checked by comparing
 * their compactXMLString output with literal XML. Readers are checked by parsing XML through
 * XMPPParser into an XMPPMessage and running table cases under SCOPED_TRACE. The last test sends
 * built stanzas through a signed-in XMPPStream to a scripted server. It must first connect,
 * negotiate TLS, authenticate and bind, in that order, before anything is sent.
 */
#include <gtest/gtest.h>

#include "fixtures/xmpp/ScriptedXMPPServer.h"
#include "fixtures/xmpp/XMPPTestDoubles.h"
#include "platform/xmpp/TovrinDeletion/XMPPMessage+TovrinDeletion.h"
#include "platform/xmpp/XEP-0280/XMPPMessage+Carbons.h"
#include "platform/xmpp/XEP-0333/XMPPChatMarkerMessage.h"
#include "platform/xmpp/XEP-0333/XMPPMessage+ChatMarkers.h"
#include "platform/xmpp/XEP-0334/XMPPMessage+ProcessingHints.h"
#include "platform/xmpp/XMPPParser.h"
#include "platform/xmpp/XMPPStream.h"

namespace tovrin::xmpp {
namespace {

using test::ScriptedXMPPServer;

// The parsed addresses are dereferenced directly, so both strings must parse.
const XMPPJID own = *XMPPJID::jidWithString("7@tovrin.test");
const XMPPJID partner = *XMPPJID::jidWithString("42@tovrin.test");

// Parses an XML string into an element and wraps it as a message.
XMPPMessage messageFromXML(const QString& xml) {
    return XMPPMessage(XMPPParser::elementWithXMLString(xml));
}

TEST(DeletionMarker, BuildsAMessageToTheOwnAddressListingTheIdsInOrder) {
    // The marker is addressed to the user's own address, while its jid attribute names the
    // partner; the ids keep the order given, "m2" before "m1".
    EXPECT_EQ(messageWithDeletionMarkersForMessageIDs({"m2", "m1"}, own, partner).compactXMLString(),
              "<message to=\"7@tovrin.test\"><delete xmlns=\"urn:tovrin:delete-marker:0\" "
              "jid=\"42@tovrin.test\"><id>m2</id><id>m1</id></delete></message>");
    // An empty id list still builds a delete element, self-closing, and the message still counts
    // as a deletion with the partner as its target.
    const XMPPMessage empty = messageWithDeletionMarkersForMessageIDs({}, own, partner);
    EXPECT_EQ(empty.compactXMLString(),
              "<message to=\"7@tovrin.test\"><delete xmlns=\"urn:tovrin:delete-marker:0\" "
              "jid=\"42@tovrin.test\"/></message>");
    EXPECT_TRUE(isDeletionMessage(empty));
    EXPECT_TRUE(deletedMessageIDs(empty).isEmpty());
    EXPECT_EQ(deletedMessageTargetUserJID(empty), partner);
}

TEST(DeletionMarker, ReadsTheFirstElementInItsNamespaceWhateverItsName) {
    struct Case {
        const char* name;
        QString children;
        bool isDeletion;
        QStringList ids;
        std::optional<XMPPJID> target;
    };
    // Single quotes, so the namespace can be spliced into each case's XML.
    const QString ns = "xmlns='urn:tovrin:delete-marker:0'";
    const Case cases[] = {
        {"ids in document order",
         "<delete " + ns + " jid='42@tovrin.test'><id>b</id><id>a</id></delete>",
         true,
         {"b", "a"},
         partner},
        {"other children skipped",
         "<delete " + ns + " jid='42@tovrin.test'><id>a</id><note>x</note><id>b</id></delete>",
         true,
         {"a", "b"},
         partner},
        {"another element name",
         "<remove " + ns + " jid='42@tovrin.test'><id>a</id></remove>",
         true,
         {"a"},
         partner},
        {"no jid", "<delete " + ns + "><id>a</id></delete>", true, {"a"}, std::nullopt},
        {"a jid that is no address",
         "<delete " + ns + " jid=''><id>a</id></delete>",
         true,
         {"a"},
         std::nullopt},
        {"the first of two",
         "<body>x</body><delete " + ns + " jid='42@tovrin.test'><id>a</id></delete><delete " + ns +
             " jid='9@tovrin.test'><id>z</id></delete>",
         true,
         {"a"},
         partner},
        {"another namespace",
         "<delete xmlns='urn:other' jid='42@tovrin.test'><id>a</id></delete>",
         false,
         {},
         std::nullopt},
        {"nothing", "<body>x</body>", false, {}, std::nullopt},
    };
    // Each case checks the four readers together: a marker element is found exactly when the
    // message counts as a deletion.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const XMPPMessage message = messageFromXML("<message>" + testCase.children + "</message>");
        EXPECT_EQ(isDeletionMessage(message), testCase.isDeletion);
        EXPECT_EQ(deletionMarkerElement(message).isNull(), !testCase.isDeletion);
        EXPECT_EQ(deletedMessageIDs(message), testCase.ids);
        // Per the cases, a missing or empty jid attribute yields no target, while the ids are
        // still read. With two marker elements, only the first one's ids and jid are used.
        EXPECT_EQ(deletedMessageTargetUserJID(message), testCase.target);
    }
}

TEST(MessageCarbons, AsksForTheCopiesAndReadsOnlyASentCopysForwardedMessage) {
    // The given id becomes the iq's id, and the enable element carries the carbons:2 namespace.
    EXPECT_EQ(enableMessageCarbonsIQ("c1").compactXMLString(),
              "<iq type=\"set\" id=\"c1\"><enable xmlns=\"urn:xmpp:carbons:2\"/></iq>");
    // The copied message, sent from the user's tablet resource to the partner.
    const QString inner =
        "<message xmlns='jabber:client' type='chat' id='m1' from='7@tovrin.test/tablet' "
        "to='42@tovrin.test'><body>hi</body></message>";
    struct Case {
        const char* name;
        QString wrapper;
        bool read;
    };
    // Only a sent element in the carbons:2 namespace that wraps a forwarded element yields the
    // inner message. A received copy, an old namespace, a missing forwarded element and a bare
    // message all yield nothing.
    for (const Case& c : {
             Case{"sent",
                  "<sent xmlns='urn:xmpp:carbons:2'><forwarded "
                  "xmlns='urn:xmpp:forward:0'>%1</forwarded></sent>",
                  true},
             Case{"received",
                  "<received xmlns='urn:xmpp:carbons:2'><forwarded xmlns='urn:xmpp:forward:0'>%1"
                  "</forwarded></received>",
                  false},
             Case{"sent in another namespace",
                  "<sent xmlns='urn:xmpp:carbons:1'><forwarded "
                  "xmlns='urn:xmpp:forward:0'>%1</forwarded></sent>",
                  false},
             Case{"sent without a forwarding", "<sent xmlns='urn:xmpp:carbons:2'>%1</sent>", false},
             Case{"the message itself", "%1", false},
         }) {
        SCOPED_TRACE(c.name);
        // The outer message goes from the user's own address to the phone resource; %1 in each
        // wrapper is replaced by the inner message.
        const XMPPMessage carbon = messageFromXML("<message from='7@tovrin.test' to='7@tovrin.test/phone'>" +
                                                  c.wrapper.arg(inner) + "</message>");
        const std::optional<XMPPMessage> sent = sentCarbonForwardedMessage(carbon);
        ASSERT_EQ(sent.has_value(), c.read);
        // Cases that yield nothing have no fields to check.
        if (!sent) continue;
        EXPECT_TRUE(sent->isChatMessage());
        EXPECT_EQ(sent->elementID(), "m1");
        EXPECT_EQ(sent->from()->full(), "7@tovrin.test/tablet");
        EXPECT_EQ(sent->to()->full(), "42@tovrin.test");
    }
}

TEST(ChatMarkerMessage, CarriesOnlyTheMarkerAndAStoreHint) {
    EXPECT_EQ(receivedChatMarkerMessage(partner, "m1").compactXMLString(),
              "<message to=\"42@tovrin.test\"><received xmlns=\"urn:xmpp:chat-markers:0\" id=\"m1\"/>"
              "<store xmlns=\"urn:xmpp:hints\"/></message>");
    const XMPPMessage displayed = displayedChatMarkerMessage(partner, "m2");
    EXPECT_EQ(displayed.compactXMLString(),
              "<message to=\"42@tovrin.test\"><displayed xmlns=\"urn:xmpp:chat-markers:0\" id=\"m2\"/>"
              "<store xmlns=\"urn:xmpp:hints\"/></message>");
    // chatMarkerID reads the id from the displayed element.
    EXPECT_EQ(chatMarkerID(displayed), "m2");
    XMPPMessage hinted = displayed;
    // The message already carries a store hint, and adding another still leaves exactly one
    // element in the hints namespace.
    addStoreHint(hinted);
    EXPECT_EQ(hinted.elementsForXmlns(XMPPProcessingHintsNamespace).size(), 1);
    // A store element without the hints namespace does not count.
    EXPECT_FALSE(hasStoreHint(messageFromXML("<message><store/></message>")));
}

// What the server reads of each outgoing kind, through a signed-in stream.
TEST(ChatStanzasOnTheWire, MarkersAndDeletionMarkersReachTheServerAsBuilt) {
    ScriptedXMPPServer server;
    test::ManualTimers timers;
    // Manual timers, so no stream timeout fires on its own during the test.
    auto stream = std::make_shared<XMPPStream>(timers.source());
    auto recorder = std::make_shared<test::XMPPStreamRecorder>();
    server.configureClientStream(*stream);
    stream->addDelegate(recorder, nullptr);
    ASSERT_TRUE(stream->connectWithTimeout(XMPPStream::XMPPStreamTimeoutNone));
    // Offers only the PLAIN mechanism after TLS, which the sign-in below relies on.
    ASSERT_TRUE(server.negotiateTLS(ScriptedXMPPServer::mechanismsFeatures({"PLAIN"})));
    ASSERT_TRUE(recorder->waitFor("connected"));
    ASSERT_TRUE(stream->authenticateWithPassword(QStringLiteral("secret")));
    ASSERT_TRUE(server.acceptPlainSignInAndBind());
    ASSERT_TRUE(recorder->waitFor("authenticated"));

    // On the wire, each id child of the deletion marker carries the marker's namespace explicitly,
    // unlike the compact form checked earlier.
    const std::pair<XMPPMessage, QString> sent[] = {
        {receivedChatMarkerMessage(partner, "m1"),
         "<message to='42@tovrin.test'><received xmlns='urn:xmpp:chat-markers:0' id='m1'/>"
         "<store xmlns='urn:xmpp:hints'/></message>"},
        {displayedChatMarkerMessage(partner, "m1"),
         "<message to='42@tovrin.test'><displayed xmlns='urn:xmpp:chat-markers:0' id='m1'/>"
         "<store xmlns='urn:xmpp:hints'/></message>"},
        {messageWithDeletionMarkersForMessageIDs({"m1", "m2"}, own, partner),
         "<message to='7@tovrin.test'><delete xmlns='urn:tovrin:delete-marker:0' jid='42@tovrin.test'>"
         "<id xmlns='urn:tovrin:delete-marker:0'>m1</id><id "
         "xmlns='urn:tovrin:delete-marker:0'>m2</id></delete>"
         "</message>"},
    };
    for (const auto& [message, expected] : sent) {
        // The server must read each stanza exactly as expected before the next one is sent.
        stream->sendElement(message);
        EXPECT_TRUE(server.expect(expected)) << expected.toStdString();
    }
}

}  // namespace
}  // namespace tovrin::xmpp
