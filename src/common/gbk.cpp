#include "gbk.h"

#include <QTextCodec>

namespace {

QTextCodec *gbkCodec()
{
    // Looked up once; Core5Compat always carries GBK, so a null codec is a broken installation.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    Q_ASSERT(codec);
    return codec;
}

} // namespace

QByteArray ToGbk(const QString &text)
{
    return gbkCodec()->fromUnicode(text);
}

QString FromGbk(const QByteArray &bytes)
{
    return gbkCodec()->toUnicode(bytes);
}

bool CanEncodeGbk(const QString &text)
{
    return gbkCodec()->canEncode(text);
}
