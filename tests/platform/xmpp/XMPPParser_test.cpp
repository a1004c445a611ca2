/*
 * Drives XMPPParser through a Recorder delegate that turns each callback into a string: the root,
 * each complete stanza in compact form, the end, or a failure condition. The parse helper feeds
 * chunks and returns those events, so tests compare whole event lists whether the input comes
 * whole, split in two at every point, or one byte at a time. Other tests cover restricted-XML and
 * well-formedness refusals, reading nothing after a failure and the per-stanza size limit. They
 * also cover a delegate destroying the parser mid-delivery, round trips of prefixed and escaped
 * namespaces, elements outliving the parser, and reading one element from text.
 */
#include "platform/xmpp/XMPPParser.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

namespace tovrin::xmpp {
namespace {

// The stream tag makes jabber:client the default namespace and binds the stream prefix, so stanzas
// inherit jabber:client.
const QByteArray streamHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' version='1.0'>";

class Recorder : public XMPPParser::Delegate {
public:
    void parserDidReadRoot(const XMLElement& root) override {
        // The root event joins the name, namespace and id with spaces.
        events << "root " + root.name() + " " + root.xmlns() + " " + root.attributeStringValueForName("id");
    }
    void parserDidReadElement(const XMLElement& element) override {
        events << element.compactXMLString();
        // onElement lets a test act in the middle of delivery, for example by destroying the
        // parser.
        if (onElement) onElement();
    }
    void parserDidEnd() override { events << "end"; }
    void parserDidFail(XMPPParser::Failure failure, const QString&) override {
        events << "fail " + XMPPParser::conditionForFailure(failure);
    }

    QStringList events;
    std::function<void()> onElement;
};

// Each call uses a fresh Recorder and parser, feeds the chunks in order and ignores parseData's
// results.
QStringList parse(const QList<QByteArray>& chunks,
                  qsizetype maximumStanzaSize = XMPPParser::defaultMaximumStanzaSize) {
    Recorder recorder;
    XMPPParser parser(recorder, maximumStanzaSize);
    for (const QByteArray& chunk : chunks) parser.parseData(chunk);
    return recorder.events;
}

// The sample holds a features element in the stream namespace, whitespace between stanzas,
// character and entity references, a multibyte character, CDATA, a child in another namespace and
// a prefixed element.
const QByteArray sampleStream =
    streamHeader +
    "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</mechanism>"
    "</mechanisms></stream:features>\n  "
    "<message from='a@tovrin.test/r' to='b@tovrin.test' type='chat' id='m&amp;1'>"
    "<body>caf&#233; &amp; &lt;tea&gt; \xe2\x9c\x93<![CDATA[<raw>]]></body>"
    "<markable xmlns='urn:xmpp:chat-markers:0'/></message> <presence/>"
    "<x:item xmlns:x='urn:example'><x:inner/></x:item></stream:stream>";

// The stream namespace is written on features, prefixes give way to xmlns, the character reference
// and CDATA become text with < and > escaped, and whitespace between stanzas makes no event.
const QStringList sampleEvents = {
    "root stream http://etherx.jabber.org/streams s1",
    "<features xmlns=\"http://etherx.jabber.org/streams\"><mechanisms "
    "xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><mechanism>PLAIN</mechanism></mechanisms></features>",
    QString::fromUtf8(
        "<message xmlns=\"jabber:client\" from=\"a@tovrin.test/r\" to=\"b@tovrin.test\" type=\"chat\" "
        "id=\"m&amp;1\"><body>café &amp; &lt;tea&gt; \xe2\x9c\x93&lt;raw&gt;</body><markable "
        "xmlns=\"urn:xmpp:chat-markers:0\"/></message>"),
    "<presence xmlns=\"jabber:client\"/>",
    "<item xmlns=\"urn:example\"><inner/></item>",
    "end",
};

TEST(XMPPParser, DeliversTheRootThenEachCompleteStanzaThenTheEnd) {
    EXPECT_EQ(parse({sampleStream}), sampleEvents);
}

TEST(XMPPParser, DeliversTheSameWhereverTheBytesAreSplit) {
    // Every split point, including those inside tags, references, CDATA and the multibyte
    // character, must give the same events.
    for (qsizetype split = 1; split < sampleStream.size(); ++split) {
        ASSERT_EQ(parse({sampleStream.left(split), sampleStream.mid(split)}), sampleEvents)
            << "split at " << split;
    }
    QList<QByteArray> bytes;
    for (char byte : sampleStream) bytes.append(QByteArray(1, byte));
    EXPECT_EQ(parse(bytes), sampleEvents);
}

TEST(XMPPParser, DeliversAStanzaAsSoonAsItsLastByteArrives) {
    Recorder recorder;
    XMPPParser parser(recorder);
    parser.parseData(streamHeader + "<presence/>");
    // The root and the presence are both delivered by the first call, without waiting for more
    // data.
    EXPECT_EQ(recorder.events.size(), 2);
    parser.parseData("<message><body>x</body></message>");
    EXPECT_EQ(recorder.events.size(), 3);
}

TEST(XMPPParser, RefusesWhatRestrictedXMLForbids) {
    struct Case {
        const char* name;
        QByteArray input;
        QString condition;
    };
    // mid(21) drops the 21-character XML declaration, so a DOCTYPE can stand before the stream
    // tag. Comments, processing instructions, a DOCTYPE and undeclared entities are restricted
    // XML. Broken structure, bad UTF-8 and a disallowed character reference are not well-formed.
    const QList<Case> cases = {
        {"comment", streamHeader + "<!-- hello -->", "restricted-xml"},
        {"comment in a stanza", streamHeader + "<message><!-- x --></message>", "restricted-xml"},
        {"processing instruction", streamHeader + "<?target data?>", "restricted-xml"},
        {"document type",
         "<?xml version='1.0'?><!DOCTYPE stream:stream [<!ENTITY x 'y'>]>" + streamHeader.mid(21),
         "restricted-xml"},
        {"billion laughs",
         "<!DOCTYPE lolz [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;'>]>" + streamHeader.mid(21),
         "restricted-xml"},
        {"undeclared entity in text", streamHeader + "<message><body>&lol;</body></message>",
         "restricted-xml"},
        {"undeclared entity in an attribute", streamHeader + "<message id='&lol;'/>", "restricted-xml"},
        {"external entity", streamHeader + "<message>&xxe;</message>", "restricted-xml"},
        {"mismatched tags", streamHeader + "<message></presence>", "not-well-formed"},
        {"repeated attribute", streamHeader + "<message id='1' id='2'/>", "not-well-formed"},
        {"undeclared prefix", streamHeader + "<a:message/>", "not-well-formed"},
        {"invalid UTF-8", streamHeader + "<message><body>\xff\xfe</body></message>", "not-well-formed"},
        {"control character", streamHeader + "<message><body>&#1;</body></message>", "not-well-formed"},
    };
    for (const Case& testCase : cases) {
        const QStringList events = parse({testCase.input});
        ASSERT_FALSE(events.isEmpty()) << testCase.name;
        EXPECT_EQ(events.last(), "fail " + testCase.condition) << testCase.name;
        // No message may reach the delegate before the failure.
        EXPECT_FALSE(events.join('\n').contains("<message")) << testCase.name;
    }
}

TEST(XMPPParser, ReadsNothingAfterAFailure) {
    Recorder recorder;
    XMPPParser parser(recorder);
    // Once the parser has failed, parseData returns false and later data is not read.
    EXPECT_FALSE(parser.parseData(streamHeader + "<!-- no -->"));
    EXPECT_FALSE(parser.parseData("<presence/>"));
    EXPECT_TRUE(parser.hasFailed());
    EXPECT_EQ(recorder.events.last(), "fail restricted-xml");
}

TEST(XMPPParser, RefusesAStanzaOverTheSizeLimitHoweverItArrives) {
    const QByteArray big = "<message><body>" + QByteArray(5000, 'a') + "</body></message>";
    // With a 1000-byte limit, a stanza of over 5000 bytes is refused whether it arrives whole or
    // in 100-byte pieces.
    EXPECT_EQ(parse({streamHeader + big}, 1000).last(), "fail policy-violation");
    QList<QByteArray> pieces = {streamHeader};
    for (qsizetype offset = 0; offset < big.size(); offset += 100) pieces.append(big.mid(offset, 100));
    const QStringList events = parse(pieces, 1000);
    EXPECT_EQ(events.last(), "fail policy-violation");
    // Only the root and the failure are recorded, so no part of the big stanza is delivered.
    EXPECT_EQ(events.size(), 2);
}

TEST(XMPPParser, CountsTheLimitPerStanzaNotPerChunk) {
    QByteArray many = streamHeader;
    // Each stanza is 42 bytes and is followed by 50 spaces, so each stays under the 100-byte limit
    // while the whole chunk is far over it.
    for (int index = 0; index < 100; ++index)
        many += "<message><body>0123456789</body></message>" + QByteArray(50, ' ');
    const QStringList events = parse({many}, 100);
    // The root and 100 messages make 101 events. There is no end event because the stream is left
    // open.
    EXPECT_EQ(events.size(), 101);
    EXPECT_FALSE(events.last().startsWith("fail"));
}

TEST(XMPPParser, ADelegateMayDropTheParserWhileElementsAreBeingDelivered) {
    Recorder recorder;
    auto parser = std::make_unique<XMPPParser>(recorder);
    // Resetting the unique_ptr inside the callback destroys the parser while parseData is still
    // running.
    recorder.onElement = [&] { parser.reset(); };
    // parseData returns false and stops after the first presence, so only the root and one stanza
    // are recorded.
    EXPECT_FALSE(parser->parseData(streamHeader + "<presence/><presence/><presence/>"));
    EXPECT_FALSE(parser);
    EXPECT_EQ(recorder.events.size(), 2);
}

// Found by the fuzzer: a prefixed attribute lost its prefix's declaration when written out.
TEST(XMPPParser, AnElementWithAPrefixedAttributeIsWrittenOutReadably) {
    // xml:lang needs no declaration, but x:lang is readable only if the xmlns:x declaration is
    // written out with it.
    const QStringList events = parse({streamHeader + "<message xmlns:x='urn:x' x:lang='en' xml:lang='fr'/>"});
    ASSERT_EQ(events.size(), 2);
    const XMLElement reread = XMPPParser::elementWithXMLString(events.last());
    ASSERT_FALSE(reread.isNull()) << events.last().toStdString();
    // The written form must reread to the same string and keep both prefixed attribute names.
    EXPECT_EQ(reread.compactXMLString(), events.last());
    EXPECT_EQ(reread.attributeStringValueForName("x:lang"), "en");
    EXPECT_EQ(reread.attributeStringValueForName("xml:lang"), "fr");
}

// Found by the fuzzer: a namespace name holding "&" read as "&#38;", and was written out as a name
// that is no URI, so the stanza could not be read again.
TEST(XMPPParser, ANamespaceNameWithAnAmpersandReadsAsSentAndWritesOutReadably) {
    // &amp; and &#38; both stand for an ampersand here, used in a default namespace, a prefix
    // declaration and a child's namespace.
    const QStringList events =
        parse({streamHeader + "<message xmlns='urn:a&amp;b' xmlns:x='urn:c&#38;d' x:lang='en'>"
                              "<item xmlns='urn:e&amp;f'/></message>"});
    ASSERT_EQ(events.size(), 2);
    const XMLElement element = XMPPParser::elementWithXMLString(events.last());
    ASSERT_FALSE(element.isNull()) << events.last().toStdString();
    EXPECT_EQ(element.compactXMLString(), events.last());
    // The namespace names read back hold a plain ampersand.
    EXPECT_EQ(element.xmlns(), "urn:a&b");
    EXPECT_EQ(element.attributeStringValueForName("xmlns:x"), "urn:c&d");
    EXPECT_EQ(element.elementForName("item").xmlns(), "urn:e&f");
}

// Read elements share their names with the parser; they must stay whole however long they outlive
// it, wherever they move and however they are changed (the sanitizer build checks what is freed).
TEST(XMPPParser, ReadElementsStayWholeAfterTheParserAndWhereverTheyMove) {
    // The third message has a long sender and text, and the query's prefixed attribute comes
    // before its declaration.
    const QByteArray stanzas =
        streamHeader +
        "<message id='short' type='chat' to='someone-with-a-long-address@tovrin.test'>"
        "<body>hi</body><markable xmlns='urn:xmpp:chat-markers:0'/></message>"
        "<iq id='2' type='result'><query xmlns='urn:x' x:a='1' xmlns:x='urn:y'/></iq>"
        "<message from='a-sender-with-a-long-address@tovrin.test/phone' id='x'><body>"
        "a text longer than a node holds inside itself, &amp; caf\xc3\xa9</body></message>";
    const QString message =
        "<message xmlns=\"jabber:client\" id=\"short\" type=\"chat\" "
        "to=\"someone-with-a-long-address@tovrin.test\"><body>hi</body><markable "
        "xmlns=\"urn:xmpp:chat-markers:0\"/></message>";
    // In the expected iq, the xmlns:x declaration is written before x:a.
    const QString iq =
        "<iq xmlns=\"jabber:client\" id=\"2\" type=\"result\"><query xmlns=\"urn:x\" "
        "xmlns:x=\"urn:y\" x:a=\"1\"/></iq>";
    const QString longer =
        "<message xmlns=\"jabber:client\" from=\"a-sender-with-a-long-address@tovrin.test/phone\" id=\"x\">"
        "<body>a text longer than a node holds inside itself, &amp; caf\xc3\xa9</body></message>";
    struct Case {
        const char* name;
        // Makes the element written out once the read elements' handles are gone.
        std::function<XMLElement(const QList<XMLElement>& read)> change;
        QString expected;
    };
    const Case cases[] = {
        {"kept as read", [](const QList<XMLElement>& read) { return read[0]; }, message},
        {"moved into a built element",
         [](const QList<XMLElement>& read) {
             XMLElement wrapper("forwarded", "urn:xmpp:forward:0");
             wrapper.addChild(read[0]);
             return wrapper;
         },
         "<forwarded xmlns=\"urn:xmpp:forward:0\">" + message + "</forwarded>"},
        {"copied whole, a child in another namespace with it",
         [](const QList<XMLElement>& read) {
             XMLElement pair("pair");
             pair.addChild(read[0].copy());
             pair.addChild(read[1].elementForName("query").copy());
             return pair;
         },
         "<pair>" + message + "<query xmlns=\"urn:x\" xmlns:x=\"urn:y\" x:a=\"1\"/></pair>"},
        {"a child of it kept alone",
         [](const QList<XMLElement>& read) { return read[0].elementForName("body"); },
         "<body xmlns=\"jabber:client\">hi</body>"},
        {"a built element moved in, a short text and value changed",
         [](const QList<XMLElement>& read) {
             XMLElement message = read[0];
             message.elementForName("body").addText("!");
             // Adding an existing attribute name replaces it, and the expected string shows the
             // new value placed last.
             message.addAttributeWithName("type", "normal");
             message.addChild(XMLElement::elementWithName("thread", "t1"));
             return message;
         },
         "<message xmlns=\"jabber:client\" id=\"short\" to=\"someone-with-a-long-address@tovrin.test\" "
         "type=\"normal\"><body>hi!</body><markable xmlns=\"urn:xmpp:chat-markers:0\"/><thread>t1</thread>"
         "</message>"},
        {"copied, then a child removed from the original",
         [](const QList<XMLElement>& read) {
             XMLElement pair("pair");
             XMLElement iq = read[1];
             pair.addChild(iq.copy());
             // The copy was taken before the removal, so pair's first child keeps query while the
             // original loses it.
             iq.removeChild(iq.elementForName("query"));
             pair.addChild(iq);
             return pair;
         },
         "<pair>" + iq + "<iq xmlns=\"jabber:client\" id=\"2\" type=\"result\"/></pair>"},
        {"moved into an element read by another parser",
         [](const QList<XMLElement>& read) {
             // The target is read by a different parser, so nodes from two parsers' trees must
             // mix.
             XMLElement other = XMPPParser::elementWithXMLString("<result xmlns='urn:xmpp:mam:0'/>");
             other.addChild(read[0].elementForName("markable"));
             // read[1] has no parent and is moved in, while markable is a child of read[0] and
             // goes in as a copy.
             other.addChild(read[1]);
             return other;
         },
         "<result xmlns=\"urn:xmpp:mam:0\"><markable xmlns=\"urn:xmpp:chat-markers:0\"/>" + iq + "</result>"},
        {"long values and text copied, then the original's changed",
         [](const QList<XMLElement>& read) {
             XMLElement pair("pair");
             XMLElement message = read[2];
             pair.addChild(message.copy());
             message.elementForName("body").addText(" and more");
             // Removing id and adding type put type last, while the copy added earlier keeps the
             // long values unchanged.
             message.removeAttributeForName("id");
             message.addAttributeWithName("type", "chat");
             pair.addChild(message);
             return pair;
         },
         "<pair>" + longer +
             "<message xmlns=\"jabber:client\" from=\"a-sender-with-a-long-address@tovrin.test/phone\" "
             "type=\"chat\"><body>a text longer than a node holds inside itself, &amp; caf\xc3\xa9 and "
             "more</body>"
             "</message></pair>"},
        {"a part added again to its own tree, as a copy",
         [](const QList<XMLElement>& read) {
             XMLElement message = read[2];
             // Adding message to itself adds a copy taken before the body changes, so the last
             // child still holds the long text.
             message.addChild(message);
             message.elementForName("body").setStringValue("short");
             return message.children().last();
         },
         longer},
    };
    // Each case parses afresh. The parser and Keeper leave scope before the change, and read is
    // cleared before writing out, so only the result still holds the tree.
    for (const Case& test : cases) {
        QList<XMLElement> read;
        {
            struct Keeper : Recorder {
                QList<XMLElement>* kept = nullptr;
                // Keeper keeps each read element instead of recording its string.
                void parserDidReadElement(const XMLElement& element) override { kept->append(element); }
            } keeper;
            keeper.kept = &read;
            XMPPParser parser(keeper);
            parser.parseData(stanzas);
        }
        ASSERT_EQ(read.size(), 3) << test.name;
        const XMLElement result = test.change(read);
        read.clear();
        EXPECT_EQ(result.compactXMLString(), test.expected) << test.name;
    }
}

TEST(XMPPParser, ReadsOneElementFromText) {
    const XMLElement element = XMPPParser::elementWithXMLString("<a x='1'><b xmlns='urn:b'>t</b></a>");
    EXPECT_EQ(element.compactXMLString(), "<a x=\"1\"><b xmlns=\"urn:b\">t</b></a>");
    // A comment is refused here too, and an unclosed element gives a null element.
    EXPECT_TRUE(XMPPParser::elementWithXMLString("<a><!-- no --></a>").isNull());
    EXPECT_TRUE(XMPPParser::elementWithXMLString("<a>").isNull());
}

}  // namespace
}  // namespace tovrin::xmpp
