#pragma once
// Small UDF documents for the document-model tests.

#include "cekirdek/udf_belge.h"
#include "ortak/test_veri.h"

#include <QString>

#include <functional>

namespace mirvane::test {

// A bare content.xml: the given plain text as CDATA, the given elements body.
inline QByteArray udfXml(const QString &metin, const QString &govde,
                         const QString &sayfa = QStringLiteral(
                             "<pageFormat leftMargin=\"70.875\" paperOrientation=\"1\" />"))
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template "
                           "format_id=\"1.8\">\n<content><![CDATA[") +
            metin + QStringLiteral("]]></content><properties>") + sayfa +
            QStringLiteral("</properties>\n<elements resolver=\"hvl-default\">\n") + govde +
            QStringLiteral("\n</elements>\n<styles/>\n</template>\n"))
        .toUtf8();
}

// A run tag covering [bas, bas + uzunluk) with extra attributes.
inline QString obekEtiketi(int bas, int uzunluk, const QString &ek = {},
                           const QString &ad = QStringLiteral("content"))
{
    return QStringLiteral("<%1%2 startOffset=\"%3\" length=\"%4\" />")
        .arg(ad, ek.isEmpty() ? QString() : u' ' + ek)
        .arg(bas)
        .arg(uzunluk);
}

// The message of the UdfHatasi the call throws, or "(hata yok)".
inline QString blokMetinleri(const UdfBelge &b)
{
    QStringList metinler;
    for (const Blok &blok : b.bloklar())
        metinler.append(b.metin(blok));
    return metinler.join(u'|');
}

} // namespace mirvane::test
