#pragma once

#include <QByteArray>
#include <QLineEdit>

// A hidden edit box that carries page bytes (GBK) as they were cut; its text is their decoded form,
// brought up to date when the event loop next runs.
// bytesChanged fires only when the bytes really change.
class ScratchBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit ScratchBox(QWidget *parent = nullptr);

    const QByteArray &bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    void clearBytes() { setBytes({}); }

signals:
    void bytesChanged();

private:
    QByteArray m_bytes;
    bool m_textPending = false;
};
