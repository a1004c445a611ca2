/*
 * Exercises XMLElement as a handle to a shared tree node. The tests cover building and writing out
 * compact XML, escaping and rereading through XMPPParser, and dropping characters that XML cannot
 * carry. Assignment shares a node, while copy() makes a separate one. A child keeps its ancestors
 * and inherited namespace alive after their handles go, read text can be shared across threads,
 * and a null element reads as empty and ignores changes.
 */
#include "platform/xmpp/XMLElement.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/xmpp/XMPPParser.h"
#include "support/TestSupport.h"

namespace tovrin::xmpp {
namespace {

TEST(XMLElement, BuildsAndSerialisesCompactlyWithNamespacesWhereTheyChange) {
    XMLElement message(QStringLiteral("message"), QStringLiteral("jabber:client"));
    message.addAttributeWithName(QStringLiteral("to"), QStringLiteral("a@tovrin.test"));
    message.addChild(XMLElement::elementWithName(QStringLiteral("body"), QStringLiteral("hi")));
    message.addChild(XMLElement(QStringLiteral("markable"), QStringLiteral("urn:xmpp:chat-markers:0")));
    // body is written with no xmlns because it inherits jabber:client, which elementForName then
    // reports. markable differs from its parent, so its namespace is written out.
    EXPECT_EQ(message.compactXMLString(),
              "<message xmlns=\"jabber:client\" to=\"a@tovrin.test\"><body>hi</body>"
              "<markable xmlns=\"urn:xmpp:chat-markers:0\"/></message>");
    EXPECT_EQ(message.elementForName(QStringLiteral("body")).xmlns(), "jabber:client");
    EXPECT_EQ(message.elementForXmlns(QStringLiteral("urn:xmpp:chat-markers:0")).name(), "markable");
}

TEST(XMLElement, EscapesTextAndAttributesAndNeverReadsThemAsMarkup) {
    XMLElement body(QStringLiteral("body"));
    // The text holds an already escaped &amp;, and stringValue gives it back literally, so
    // setStringValue stores text as given and never decodes it.
    body.setStringValue(QStringLiteral("a < b && \"c\" &amp; d > e"));
    body.addAttributeWithName(QStringLiteral("note"), QStringLiteral("x=\"1\" & <y>\nz"));
    EXPECT_EQ(body.stringValue(), "a < b && \"c\" &amp; d > e");
    EXPECT_EQ(body.attributeStringValueForName(QStringLiteral("note")), "x=\"1\" & <y>\nz");

    // A newline written raw inside an attribute would reread as a space under XML attribute
    // normalisation, so getting it back shows it is written as a character reference.
    const XMLElement reread = XMPPParser::elementWithXMLString(body.compactXMLString());
    EXPECT_EQ(reread.stringValue(), body.stringValue());
    EXPECT_EQ(reread.attributeStringValueForName(QStringLiteral("note")), "x=\"1\" & <y>\nz");
}

TEST(XMLElement, LeavesOutCharactersXMLCannotCarry) {
    XMLElement body(QStringLiteral("body"));
    // U+0001, U+001F, U+FFFE and U+FFFF lie outside XML 1.0's character range and are dropped. The
    // check mark and the emoji, a surrogate pair in QString, pass through.
    body.setStringValue(QString::fromUtf8("ok\x01\x1f") + QChar(0xFFFE) + QChar(0xFFFF) +
                        QStringLiteral("✓ 😀"));
    EXPECT_EQ(body.compactXMLString(), QStringLiteral("<body>ok✓ 😀</body>"));
}

TEST(XMLElement, HandlesShareTheirElementAndCopiesDoNot) {
    XMLElement message(QStringLiteral("message"));
    // Assignment gives a second handle to the same node, while copy() builds a separate one, so
    // only the copy lacks the later attribute.
    XMLElement sameMessage = message;
    XMLElement copied = message.copy();
    sameMessage.addAttributeWithName(QStringLiteral("type"), QStringLiteral("error"));
    EXPECT_EQ(message.attributeStringValueForName(QStringLiteral("type")), "error");
    EXPECT_FALSE(copied.hasAttribute(QStringLiteral("type")));
}

TEST(XMLElement, AChildOutlivesTheHandlesOfItsAncestorsAndKeepsItsNamespace) {
    // The handle is default-constructed and null until it is assigned inside the block.
    XMLElement child;
    {
        XMLElement root(QStringLiteral("iq"), QStringLiteral("jabber:client"));
        XMLElement query(QStringLiteral("query"), QStringLiteral("urn:xmpp:mam:0"));
        // query gets its child only after it is added, yet root finds that child through it, so
        // root took this node and not a copy.
        root.addChild(query);
        query.addChild(XMLElement::elementWithName(QStringLiteral("x"), QStringLiteral("1")));
        child = root.elementForName(QStringLiteral("query")).elementForName(QStringLiteral("x"));
    }
    EXPECT_EQ(child.stringValue(), "1");
    EXPECT_EQ(child.xmlns(), "urn:xmpp:mam:0");
    // parent() still answers after the root and query handles have left scope, so the child holds
    // its ancestors.
    EXPECT_EQ(child.parent().name(), "query");
    // A copy detached from the tree writes its inherited namespace out explicitly.
    EXPECT_EQ(child.copy().compactXMLString(), "<x xmlns=\"urn:xmpp:mam:0\">1</x>");
}

// A read element's text is shared with its tree, not copied: it stays readable once every handle of
// the element is gone, on another thread too, and keeps the tree until it goes, the tree then going on
// the main thread. A text in pieces is gathered into a copy.
TEST(XMLElement, AReadTextSharedWithItsTreeOutlivesTheElementOnAnyThread) {
    const QByteArray long64k(64 * 1024, 'x');
    struct Case {
        QString xml;
        QByteArray text;
    };
    // The first case is one long run of text. The second splits its text around an empty child and
    // an entity and must read back as "ac & d".
    for (const Case& c : {Case{"<body>" + QString::fromLatin1(long64k) + "</body>", long64k},
                          Case{QStringLiteral("<body>a<b/>c &amp; d</body>"), QByteArray("ac & d")}}) {
        XMLText shared;
        {
            const XMLElement body = XMPPParser::elementWithXMLString(c.xml);
            // The XMLText outlives the block, so once body is gone it alone holds the tree.
            shared = body.sharedUTF8StringValue();
        }
        QByteArray read;
        // The text moves into the thread, where it is read and then released, so the last hold on
        // the tree may be dropped off the main thread.
        std::thread([&read, shared = std::move(shared)]() mutable {
            read = QByteArray(shared.utf8().constData(), shared.utf8().size());
            shared = XMLText();
        }).join();
        // Lets any release posted to the main queue run before the result is checked and the next
        // case starts.
        test::drainMainQueueUntilIdle();
        EXPECT_EQ(read, c.text);
    }
}

TEST(XMLElement, AddingAnElementThatHasAParentAddsACopy) {
    XMLElement first(QStringLiteral("first"));
    XMLElement second(QStringLiteral("second"));
    XMLElement shared(QStringLiteral("shared"));
    // shared now has first as its parent, so adding it to second through first's handle makes a
    // copy.
    first.addChild(shared);
    second.addChild(first.elementForName(QStringLiteral("shared")));
    second.elementForName(QStringLiteral("shared"))
        .addAttributeWithName(QStringLiteral("a"), QStringLiteral("1"));
    // The attribute went only to second's copy, and first keeps its own child.
    EXPECT_FALSE(shared.hasAttribute(QStringLiteral("a")));
    EXPECT_EQ(first.childCount(), 1);
    EXPECT_EQ(second.childCount(), 1);
}

TEST(XMLElement, RemovedChildrenStayUsableThroughTheirHandles) {
    XMLElement parent(QStringLiteral("parent"));
    parent.addChild(XMLElement::elementWithName(QStringLiteral("old"), QStringLiteral("text")));
    XMLElement old = parent.elementForName(QStringLiteral("old"));
    // Setting a string value replaces every child and detaches them.
    parent.setStringValue(QStringLiteral("replaced"));
    EXPECT_EQ(parent.childCount(), 0);
    EXPECT_EQ(old.stringValue(), "text");
    // A detached child has no parent but keeps its own text.
    EXPECT_TRUE(old.parent().isNull());
}

TEST(XMLElement, ANullElementReadsEmptyAndIgnoresChanges) {
    XMLElement null;
    // Changes made through a null handle are ignored and create no node.
    null.addAttributeWithName(QStringLiteral("a"), QStringLiteral("b"));
    null.addChild(XMLElement(QStringLiteral("c")));
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.name().isEmpty());
    EXPECT_TRUE(null.elementForName(QStringLiteral("c")).isNull());
    EXPECT_TRUE(null.compactXMLString().isEmpty());
}

}  // namespace
}  // namespace tovrin::xmpp
