#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// A forum page parsed by libxml2's HTML parser, asked with XPath 1.0. The page comes in as text (decoded once,
// by the engine); libxml2 stays out of this header.
class HtmlDocument
{
public:
    // A node of the document, valid while the document lives.
    class Node
    {
    public:
        Node() : m_node(nullptr) {}
        bool isNull() const { return m_node == nullptr; }
        QString attribute(const QString &name) const;
        // The text a reader sees: text nodes in order, <br> and block elements as line breaks, scripts, styles
        // and comments left out, entities decoded. Nodes under any of `leftOut` are not read.
        QString visibleText(const std::vector<Node> &leftOut = {}) const;
        bool operator==(const Node &other) const { return m_node == other.m_node; }

    private:
        friend class HtmlDocument;
        explicit Node(void *node) : m_node(node) {}
        void *m_node;
    };

    explicit HtmlDocument(const QString &text);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument &) = delete;
    HtmlDocument &operator=(const HtmlDocument &) = delete;

    Node root() const;
    // The nodes an expression selects from the context node (the document where null), in document order.
    // Throws XPathError where the expression does not compile or does not select nodes.
    std::vector<Node> nodes(const QString &expression, Node context = {}) const;
    // The expression's value as XPath's string() gives it (a node set: its first node's text).
    QString string(const QString &expression, Node context = {}) const;

    // Whether an expression compiles; the parser's complaint where it does not.
    static QString compileError(const QString &expression);

private:
    struct Parsed;
    std::unique_ptr<Parsed> m_parsed;
};

// An XPath expression that cannot be used: what it is and why.
class XPathError : public std::exception
{
public:
    XPathError(QString expression, QString reason);
    const QString &expression() const { return m_expression; }
    const QString &reason() const { return m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_expression;
    QString m_reason;
    QByteArray m_what;
};
