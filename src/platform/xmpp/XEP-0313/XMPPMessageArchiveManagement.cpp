/*
 * Sends archive queries and gathers each query's results under its query id until the query's end
 * marker arrives, then hands the page to the delegates. Four hashes hold a pending query: its
 * messages, its result set, its options and the iq id mapped back to the query id.
 * queryMessagesForJID fills them on the module queue before the iq goes out. forgetQuery clears
 * them, called from handleFin or failQuery. Every result, end marker and answer iq is checked
 * against the archive owner recorded at send time before it counts.
 */
#include "platform/xmpp/XEP-0313/XMPPMessageArchiveManagement.h"

#include "platform/xmpp/XMPPIQ.h"
#include "platform/xmpp/XMPPStream.h"

namespace tovrin::xmpp {

namespace {

// The description is the error's only user info.
Error archiveError(XMPPMessageArchiveManagementErrorCode code, const QString& description) {
    return Error(XMPPMessageArchiveManagementErrorDomain, code, {{ErrorDescriptionKey, description}});
}

// Anyone may send the member a message that looks like an archive page; only the member's own
// account (no "from", or the bare address) answers for the archive.
bool speaksForArchive(const XMPPElement& stanza, const std::optional<XMPPJID>& owner) {
    // A stanza without "from" is taken as coming from the member's own account.
    if (!stanza.hasAttribute(QStringLiteral("from"))) return true;
    const std::optional<XMPPJID> from = stanza.from();
    // A full address with a resource fails isBare, so it is refused even for the owner's own
    // account; with no recorded owner, only stanzas without "from" are accepted.
    return from && owner && from->isBare() && *from == *owner;
}

}  // namespace

XMPPMessageArchiveManagement::XMPPMessageArchiveManagement(std::shared_ptr<DispatchQueue> moduleQueue)
    : XMPPDelegatingModule(std::move(moduleQueue)) {}

// Already on the queue, the block runs inline, since a synchronous dispatch to the current queue
// would wait on itself.
void XMPPMessageArchiveManagement::onModuleQueue(const std::function<void()>& block) {
    if (moduleQueue()->isCurrent()) {
        block();
    } else {
        moduleQueue()->sync(block);
    }
}

XMPPDataForm XMPPMessageArchiveManagement::createFormForTargetUserJID(const XMPPJID& jid) {
    // A form the client fills in is a submitted one; servers refuse one without a type.
    XMPPDataForm form = XMPPDataForm::formWithType(QStringLiteral("submit"));
    // FORM_TYPE names the namespace the form belongs to.
    form.addField(XMPPDataFormField::fieldWithVarStringValue(QStringLiteral("FORM_TYPE"),
                                                             XMPPMessageArchiveManagementNamespace));
    form.addField(XMPPDataFormField::fieldWithVarJidValue(QStringLiteral("with"), jid));
    return form;
}

// Read in place: the page's messages stay handles into the results that carried them.
std::optional<QString> XMPPMessageArchiveManagement::archivedStamp(const XMPPMessage& message) {
    // The stamp sits on a sibling of the message under "forwarded", so only a handle still inside
    // its result tree finds it; a copied message has no parent and gives none.
    const XMLElement forwarded = message.parent();
    if (forwarded.isNull() || forwarded.name() != QLatin1String("forwarded")) return std::nullopt;
    const XMLElement delay = forwarded.elementForName(QStringLiteral("delay"), XMPPDelayNamespace);
    if (delay.isNull() || !delay.hasAttribute(QStringLiteral("stamp"))) return std::nullopt;
    return delay.attributeStringValueForName(QStringLiteral("stamp"));
}

// Only element names are compared; the namespace of "result" is not checked.
bool XMPPMessageArchiveManagement::isMessageArchived(const XMPPMessage& message) {
    return !message.elementForName(QStringLiteral("result"))
                .elementForName(QStringLiteral("forwarded"))
                .isNull();
}

bool XMPPMessageArchiveManagement::isMessageArchiveFin(const XMPPMessage& message) {
    return !message.elementForName(QStringLiteral("fin")).isNull();
}

QString XMPPMessageArchiveManagement::queryMessagesForJID(const XMPPJID& jid, bool fetchingOlder,
                                                          const XMPPResultSet& resultSet) {
    const std::shared_ptr<XMPPStream> stream = xmppStream();
    // Two ids: the iq id matches the server's answer iq, and the query id matches the results and
    // the end marker.
    const QString iqID = XMPPStream::generateUUID();
    const QString queryID = XMPPStream::generateUUID();

    XMLElement query(QStringLiteral("query"), XMPPMessageArchiveManagementNamespace);
    query.addAttributeWithName(QStringLiteral("queryid"), queryID);
    query.addChild(createFormForTargetUserJID(jid));
    // addChild moves a root element from another tree instead of copying it, so a copy goes in
    // here and another is kept below, leaving the caller's result set untouched.
    query.addChild(resultSet.copy());
    const XMPPIQ iq = XMPPIQ::iqWithType(QStringLiteral("set"), iqID, query);

    QueryFetchingOptions options;
    options.direction = fetchingOlder ? XMPPMessageArchiveFetchingOlder : XMPPMessageArchiveFetchingNewer;
    options.iqID = iqID;
    // Without a stream or an address the owner stays empty, and only answers without "from" will
    // count.
    if (stream && stream->myJID()) options.archiveOwner = stream->myJID()->bareJID();
    // Recorded before the iq leaves, so no answer can come before its query is known.
    onModuleQueue([&] {
        queryIDToMessages_.insert(queryID, {});
        queryIDToQuery_.insert(queryID, resultSet.copy());
        queryFetchingOptions_.insert(queryID, options);
        iqIDToQueryID_.insert(iqID, queryID);
        // lastArchiveOwner_ is the owner an end marker is checked against when its query id is
        // unknown.
        if (options.archiveOwner) lastArchiveOwner_ = options.archiveOwner;
    });

    if (stream) {
        stream->sendElement(iq);
    } else {
        // The failure is reported later on the module queue, after the caller already holds the
        // returned query id; the shared self keeps the module alive until then.
        moduleQueue()->async([self = sharedSelf<XMPPMessageArchiveManagement>(), queryID] {
            self->failQuery(queryID, archiveError(XMPPMessageArchiveManagementQueryNotSent,
                                                  QStringLiteral("The module is on no stream")));
        });
    }
    return queryID;
}

void XMPPMessageArchiveManagement::xmppStreamDidReceiveMessage(XMPPStream&, const XMPPMessage& message) {
    const XMLElement result = message.elementForName(QStringLiteral("result"));
    // A result wrapping "forwarded" takes precedence; the end marker is only looked for otherwise.
    if (!result.elementForName(QStringLiteral("forwarded")).isNull()) {
        handleResult(message, result);
        return;
    }
    const XMLElement fin = message.elementForName(QStringLiteral("fin"));
    if (!fin.isNull()) handleFin(message, fin);
}

void XMPPMessageArchiveManagement::handleResult(const XMPPMessage& message, const XMLElement& result) {
    const QString queryID = result.attributeStringValueForName(QStringLiteral("queryid"));
    auto options = queryFetchingOptions_.find(queryID);
    // Results for an unknown query id, or from anyone but the owner, are dropped without a report.
    if (options == queryFetchingOptions_.end() || !speaksForArchive(message, options->archiveOwner)) return;
    const QString resultID = result.attributeStringValueForName(QStringLiteral("id"));
    // The first result sets the oldest id and each later one moves the newest. For results r1, r2,
    // r3 in that order, the ids are r1 and r3.
    if (!options->oldestResultID) options->oldestResultID = resultID;
    options->newestResultID = resultID;
    // The message stays a handle inside the result's tree, which is what lets archivedStamp read
    // its parent.
    queryIDToMessages_[queryID].append(XMPPMessage(
        result.elementForName(QStringLiteral("forwarded")).elementForName(QStringLiteral("message"))));
}

void XMPPMessageArchiveManagement::handleFin(const XMPPMessage& message, const XMLElement& fin) {
    const QString queryID = fin.attributeStringValueForName(QStringLiteral("queryid"));
    // For an unknown id, value() yields defaults: an empty page, a null query result set,
    // direction older and no ids.
    const bool isRecorded = queryFetchingOptions_.contains(queryID);
    const std::optional<XMPPJID> owner =
        isRecorded ? queryFetchingOptions_.value(queryID).archiveOwner : lastArchiveOwner_;
    if (!speaksForArchive(message, owner)) return;

    // The page is copied out before forgetQuery erases it.
    const QList<XMPPMessage> messages = queryIDToMessages_.value(queryID);
    const XMPPResultSet query(queryIDToQuery_.value(queryID));
    const QueryFetchingOptions options = queryFetchingOptions_.value(queryID);
    // The query is cleared before the delegates are invoked, so it is no longer pending by the
    // time any of them runs.
    forgetQuery(queryID);
    const XMPPResultSet finResultSet(fin.elementForName(QStringLiteral("set")));
    auto self = sharedSelf<XMPPMessageArchiveManagement>();
    // The lambda holds copies of the page and a shared self, so it does not depend on the module's
    // hashes.
    multicastDelegate_.invoke([=](XMPPMessageArchiveManagementDelegate& delegate) {
        delegate.messageArchiveManagementDidReceiveMessages(*self, messages, query, queryID, finResultSet,
                                                            options.oldestResultID, options.newestResultID,
                                                            options.direction);
    });
}

bool XMPPMessageArchiveManagement::xmppStreamDidReceiveIQ(XMPPStream&, const XMPPIQ& iq) {
    // Returning false leaves iqs that are not answers to other modules.
    if (!iq.isResultIQ() && !iq.isErrorIQ()) return false;
    const QString queryID = iqIDToQueryID_.value(iq.elementID());
    // An unknown iq id gives an empty query id, so the iq is not claimed.
    if (queryID.isEmpty() || !speaksForArchive(iq, queryFetchingOptions_.value(queryID).archiveOwner))
        return false;
    if (iq.isErrorIQ()) {
        // The whole answer iq, as compact XML, becomes the error's description.
        failQuery(queryID, archiveError(XMPPMessageArchiveManagementQueryRefused, iq.compactXMLString()));
    } else {
        // The page itself ends with the end marker.
        iqIDToQueryID_.remove(iq.elementID());
    }
    return true;
}

void XMPPMessageArchiveManagement::xmppStreamDidFailToSendIQ(XMPPStream&, const XMPPIQ& iq,
                                                             const Error& error) {
    const QString queryID = iqIDToQueryID_.value(iq.elementID());
    if (queryID.isEmpty()) return;
    failQuery(queryID, archiveError(XMPPMessageArchiveManagementQueryNotSent, error.description()));
}

void XMPPMessageArchiveManagement::xmppStreamDidDisconnect(XMPPStream&, const std::optional<Error>&) {
    // No end marker can come on a stream that is gone.
    for (const QString& queryID : queryFetchingOptions_.keys()) {
        failQuery(queryID, archiveError(XMPPMessageArchiveManagementDisconnected,
                                        QStringLiteral("The stream disconnected")));
    }
}

void XMPPMessageArchiveManagement::failQuery(const QString& queryID, const Error& error) {
    // The guard reports a failure at most once per query, for example when an error answer is
    // followed by a disconnect.
    if (!queryFetchingOptions_.contains(queryID)) return;
    forgetQuery(queryID);
    auto self = sharedSelf<XMPPMessageArchiveManagement>();
    multicastDelegate_.invoke([self, queryID, error](XMPPMessageArchiveManagementDelegate& delegate) {
        delegate.messageArchiveManagementDidFailQuery(*self, queryID, error);
    });
}

void XMPPMessageArchiveManagement::forgetQuery(const QString& queryID) {
    queryIDToMessages_.remove(queryID);
    queryIDToQuery_.remove(queryID);
    // take() removes the options and returns them. Their iq id also drops the iq mapping, even if
    // a result iq already removed it.
    const QueryFetchingOptions options = queryFetchingOptions_.take(queryID);
    iqIDToQueryID_.remove(options.iqID);
}

}  // namespace tovrin::xmpp
