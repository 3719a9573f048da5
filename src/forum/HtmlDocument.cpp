/*
 * Parses a page's HTML into a libxml2 tree and answers XPath queries on it. The constructor builds
 * the tree; nodes and string both go through Parsed::evaluate, which creates the XPath context on
 * first use, keeps each compiled expression, and turns faults into XPathError. A Node is just a
 * pointer into the tree, so it must not be used once the document is gone. Queries change the
 * shared context even from const methods, so one document must not be queried from two threads at
 * once.
 */
#include "forum/HtmlDocument.h"

#include <QByteArray>
#include <QSet>
#include <unordered_map>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace {

xmlNodePtr asNode(void *node)
{
    return static_cast<xmlNodePtr>(node);
}

QString fromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// One deleter for all libxml2 types used here: the overload is picked by pointer type, so each
// object goes back through its own free function.
struct XmlFree
{
    void operator()(xmlChar *text) const { xmlFree(text); }
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
    void operator()(xmlXPathCompExprPtr compiled) const { xmlXPathFreeCompExpr(compiled); }
};
// Takes the pointer type as libxml2 names it and strips the pointer, so Owned<xmlChar *> holds an
// xmlChar.
template <typename T> using Owned = std::unique_ptr<std::remove_pointer_t<T>, XmlFree>;

// libxml2 reports XPath faults through a callback (to standard error unless told otherwise): the last one is
// kept here for the message.
void keepError(void *lastError, const xmlError *error)
{
    if (error && error->message)
        *static_cast<QString *>(lastError) = QString::fromUtf8(error->message).trimmed();
}

Owned<xmlXPathContextPtr> newContext(xmlDocPtr document, QString &lastError)
{
    Owned<xmlXPathContextPtr> context(xmlXPathNewContext(document));
    context->error = reinterpret_cast<xmlStructuredErrorFunc>(&keepError);
    // The context keeps the address of the caller's string, which therefore has to outlive the
    // context.
    context->userData = &lastError;
    return context;
}

const QSet<QByteArray> &blockElements()
{
    static const QSet<QByteArray> names{"p", "div", "li", "ul", "ol", "tr", "table", "blockquote", "h1", "h2",
                                        "h3", "h4", "h5", "h6", "dd", "dt", "dl", "pre", "hr", "center"};
    return names;
}

// Walks the children depth first in document order and puts a line break before and after each
// block element. The starting node adds no breaks of its own: a div holding "a", a p with "b",
// then "c" gives "a", "b" and "c" on three lines. Neighbouring blocks leave empty lines, which are
// not folded here.
void appendVisible(xmlNodePtr node, const QSet<xmlNodePtr> &leftOut, QString &text)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        // Skipping the node here drops its whole subtree, since the recursion never enters it.
        if (leftOut.contains(child))
            continue;
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += fromXml(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            const QByteArray name = QByteArray(reinterpret_cast<const char *>(child->name)).toLower();
            if (name == "script" || name == "style")
                continue;
            if (name == "br") {
                text += QLatin1Char('\n');
                continue;
            }
            const bool block = blockElements().contains(name);
            if (block)
                text += QLatin1Char('\n');
            appendVisible(child, leftOut, text);
            if (block)
                text += QLatin1Char('\n');
        }
    }
}

} // namespace

// The parsed page, with the one XPath context and the compiled expressions every field of every reply shares:
// a context registers XPath's functions anew, and a page asks the same dozen expressions of each reply.
struct HtmlDocument::Parsed
{
    // Owned by hand and freed in the destructor; null when the parser produced no tree.
    xmlDocPtr document = nullptr;
    QString lastError;
    Owned<xmlXPathContextPtr> context;
    std::unordered_map<QString, Owned<xmlXPathCompExprPtr>> compiled;

    ~Parsed()
    {
        // The expressions and the context go before the tree the context points to. Left to the
        // members' own destructors, they would be released only after xmlFreeDoc.
        compiled.clear();
        context.reset();
        xmlFreeDoc(document);
    }

    // The expression's value from the node (the document where null); XPathError where it does not compile.
    Owned<xmlXPathObjectPtr> evaluate(const QString &expression, xmlNodePtr node)
    {
        if (!context)
            context = newContext(document, lastError);
        auto found = compiled.find(expression);
        if (found == compiled.end()) {
            // Clears what an earlier expression left, so that the exception carries only this
            // one's fault.
            lastError.clear();
            const QByteArray utf8 = expression.toUtf8();
            Owned<xmlXPathCompExprPtr> expressionCompiled(
                xmlXPathCtxtCompile(context.get(), reinterpret_cast<const xmlChar *>(utf8.constData())));
            if (!expressionCompiled)
                throw XPathError(expression, lastError.isEmpty() ? QStringLiteral("does not compile") : lastError);
            // Stored only after it compiled, so a faulty expression throws again each time it is
            // asked for.
            found = compiled.emplace(expression, std::move(expressionCompiled)).first;
        }
        // Set on every call because the context is shared: a relative expression such as ".//b"
        // would otherwise start from the node of the previous query. The cast works because
        // libxml2 gives documents and nodes the same leading fields.
        context->node = node ? node : reinterpret_cast<xmlNodePtr>(document);
        lastError.clear();
        Owned<xmlXPathObjectPtr> result(xmlXPathCompiledEval(found->second.get(), context.get()));
        if (!result)
            throw XPathError(expression, lastError.isEmpty() ? QStringLiteral("does not evaluate") : lastError);
        return result;
    }
};

HtmlDocument::HtmlDocument(const QString &text) : m_parsed(std::make_unique<Parsed>())
{
    const QByteArray utf8 = text.toUtf8();
    // The text is already decoded, so the encoding is stated as UTF-8 and overrides any charset
    // the page's own meta tag declares. The options accept broken markup silently and forbid
    // network access.
    m_parsed->document = htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                            HTML_PARSE_NONET | HTML_PARSE_COMPACT);
}

HtmlDocument::~HtmlDocument() = default;

HtmlDocument::Node HtmlDocument::root() const
{
    return Node(m_parsed->document ? xmlDocGetRootElement(m_parsed->document) : nullptr);
}

std::vector<HtmlDocument::Node> HtmlDocument::nodes(const QString &expression, Node context) const
{
    std::vector<Node> found;
    // Without a tree the expression is not even compiled, so a faulty one goes unnoticed here.
    if (!m_parsed->document)
        return found;
    const auto result = m_parsed->evaluate(expression, asNode(context.m_node));
    // An expression such as "count(//b)" yields a number and is refused here; string accepts it.
    if (result->type != XPATH_NODESET)
        throw XPathError(expression, QStringLiteral("selects a value, not nodes"));
    // libxml2 may represent an empty result by a null set.
    if (result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            found.push_back(Node(result->nodesetval->nodeTab[i]));
    }
    return found;
}

QString HtmlDocument::string(const QString &expression, Node context) const
{
    if (!m_parsed->document)
        return {};
    const auto result = m_parsed->evaluate(expression, asNode(context.m_node));
    // A node set converts to the text of its first node in document order, an empty set to an
    // empty string, and a number to its digits.
    Owned<xmlChar *> text(xmlXPathCastToString(result.get()));
    return fromXml(text.get());
}

QString HtmlDocument::compileError(const QString &expression)
{
    QString lastError;
    // Compiling needs no document. An expression that passes can still fail when evaluated, for
    // example by calling a function that is not registered.
    auto xpath = newContext(nullptr, lastError);
    const QByteArray utf8 = expression.toUtf8();
    Owned<xmlXPathCompExprPtr> compiled(xmlXPathCtxtCompile(xpath.get(),
                                                            reinterpret_cast<const xmlChar *>(utf8.constData())));
    if (compiled)
        return {};
    return lastError.isEmpty() ? QStringLiteral("does not compile") : lastError;
}

QString HtmlDocument::Node::attribute(const QString &name) const
{
    if (!m_node)
        return {};
    const QByteArray utf8 = name.toUtf8();
    // libxml2 returns a copy that has to be freed; a missing attribute gives null and so a null
    // QString.
    Owned<xmlChar *> value(xmlGetProp(asNode(m_node), reinterpret_cast<const xmlChar *>(utf8.constData())));
    return fromXml(value.get());
}

QString HtmlDocument::Node::visibleText(const std::vector<Node> &leftOut) const
{
    if (!m_node)
        return {};
    xmlNodePtr node = asNode(m_node);
    // These nodes carry their text themselves. A text node has no children, so the walk below
    // would find nothing in it; leftOut plays no part here.
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_TEXT_NODE) {
        Owned<xmlChar *> content(xmlNodeGetContent(node));
        return fromXml(content.get());
    }
    // Nodes are matched by pointer, so those left out must come from the same document as this
    // one.
    QSet<xmlNodePtr> skipped;
    for (const Node &left : leftOut)
        skipped.insert(asNode(left.m_node));
    QString text;
    appendVisible(node, skipped, text);
    return text;
}

XPathError::XPathError(QString expression, QString reason)
    : m_expression(std::move(expression)), m_reason(std::move(reason)),
      m_what((QStringLiteral("XPath %1: %2").arg(m_expression, m_reason)).toUtf8())
{
}
