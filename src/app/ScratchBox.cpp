#include "app/ScratchBox.h"

#include "common/Gbk.h"

ScratchBox::ScratchBox(QWidget *parent) : QLineEdit(parent)
{
    setVisible(false);
}

void ScratchBox::setBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    setText(Gbk::decode(bytes));
    emit bytesChanged();
}
