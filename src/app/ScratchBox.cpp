#include "app/ScratchBox.h"

#include "common/Gbk.h"

#include <QTimer>

ScratchBox::ScratchBox(QWidget *parent) : QLineEdit(parent)
{
    setVisible(false);
}

void ScratchBox::setBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    // The box is never shown: its text follows once the event loop runs, not for every change of a page scan.
    if (!m_textPending) {
        m_textPending = true;
        QTimer::singleShot(0, this, [this] {
            m_textPending = false;
            setText(Gbk::decode(m_bytes));
        });
    }
    emit bytesChanged();
}
