// A UDF as files bring it: opening either refuses it with a UdfHatasi or gives
// a complete document whose pieces join to its content.xml and whose queries
// all answer.
#include "cekirdek/udf_belge.h"
#include "fuzz_ortak.h"

using namespace mirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *veri, size_t boyut)
{
    const QByteArray dosya(reinterpret_cast<const char *>(veri), static_cast<qsizetype>(boyut));
    std::optional<UdfBelge> belge;
    try {
        belge.emplace(UdfBelge::ac(dosya));
    } catch (const UdfHatasi &) {
        return 0;
    }
    const UdfBelge &b = *belge;

    QString govde;
    for (const JetonRef &j : b.jetonlar())
        govde += j->ham;
    QByteArray xml;
    for (const ZipGirdisi &g : b.girdiler())
        xml = g.ad == u"content.xml" ? g.veri : xml;
    FUZZ_DENETLE(b.xmlBasi() + b.hamIcerik() + b.xmlOrtasi() + govde + b.xmlSonu() ==
                     QString::fromUtf8(xml),
                 "parçalar content.xml'i vermiyor");

    // An editable document's runs sit where their offsets say.
    if (b.duzenlenebilir()) {
        QString metin;
        for (const JetonRef &j : b.jetonlar()) {
            if (!j->obekMi())
                continue;
            metin += j->araMetin;
            FUZZ_DENETLE(j->konum == metin.size(), "öbek konumu metinle uyuşmuyor");
            metin += j->obekMetni;
        }
        FUZZ_DENETLE(metin + b.kuyruk() == b.duzMetin(), "öbekler metni vermiyor");
    }

    for (const Blok &blok : b.bloklar()) {
        b.metin(blok);
        b.obekler(blok);
        b.hiza(blok);
        b.gorselOgeleri(blok);
        b.tabloHucreleri(blok);
        b.bicimDurumu(blok, QStringLiteral("bold"));
    }
    b.sayfaBicimi();
    b.imzaDosyasi();
    return 0;
}
