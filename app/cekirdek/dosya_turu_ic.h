#pragma once

// Shared by the detection, extractor and preview files only; the rest of the
// program goes through dosya_turu.h.
#include "altyapi/hata.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace mirvane::ic {

// An extractor's failure; the preview turns its text into the notice.
class OnizlemeHatasi : public Hata {
public:
    using Hata::Hata;
};

bool metinMi(const QByteArray &veri);

QString utf8(QByteArrayView veri); // malformed sequences replaced
QString cp1254(QByteArrayView veri);
QString eml(const QByteArray &veri);
QString html(const QString &metin);
QString xmlMetin(const QString &metin);
QString rtf(const QByteArray &veri);
QString oleMetin(const QByteArray &veri);

// Every file entry by name; a later entry of a name replaces an earlier one.
QMap<QString, QByteArray> zip(const QByteArray &veri);
QString odt(const QByteArray &veri);
QString docx(const QByteArray &veri);
QString xlsx(const QByteArray &veri);
QString pptx(const QByteArray &veri);

// The matches globalMatch finds, for patterns whose every match ends with one
// of `sonlar`: the text is searched only up to the end of the last of them.
// A lazy run to a closing tag that never comes would otherwise scan to the end
// of the text from every opener, and a damaged file could take hours.
QList<QRegularExpressionMatch> eslesmeler(const QRegularExpression &desen, QStringView metin,
                                          std::initializer_list<QStringView> sonlar);

// One alternative of a pattern that names its closing tag by a back
// reference, split out so that each can be cut at its own closing tag.
struct Secenek {
    const QRegularExpression &desen;
    std::initializer_list<QStringView> sonlar;
};
// The matches of the alternatives together, as globalMatch of their union
// gives them (no two alternatives match at the same place).
QList<QRegularExpressionMatch> eslesmeler(QStringView metin,
                                          std::initializer_list<Secenek> secenekler);

} // namespace mirvane::ic
