#pragma once

#include "altyapi/zip_arsivi.h"
#include "imza/sertifika.h"
#include "kart_hazirla.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace mirvane {

// A card ready for the PIN: command layer with its final layout, profile,
// and the signing certificate.
struct KartHazir {
    std::shared_ptr<Kart> kart;
    KartProfili profil;
    Sertifika sertifika;
};

// One signed output: the bytes to save, the proposed file name and the
// signer's name (the certificate's common name).
struct ImzaSonucu {
    QByteArray veri;
    QString dosyaAdi;
    QString imzaci;
};

// One file to sign: a UDF document gets a new sign.sgn, any other file is
// wrapped into an attached .imz.
struct ImzaBelgesi {
    QByteArray veri;
    QString ad;
    bool udf = false;
};

// The named options of a CMS signature.
struct CmsSecenekleri {
    std::optional<QDateTime> an;      // signing time; absent: now
    QList<QByteArray> ekOznitelikler; // extra signed attributes, encoded
    std::optional<QByteArray> gomulu; // content to embed; absent: detached
    bool zamanEkle = true;            // the signingTime attribute
};

// The card's answer to a VERIFY with a PIN.
struct PinSonucu {
    quint16 sw = 0;
    QString aciklama() const;
};

// A PIN the card refused. Once one is refused, no PIN is tried again while
// the program runs.
class PinReddedildi : public KartHatasi {
public:
    explicit PinReddedildi(quint16 sw);
    quint16 sw() const noexcept { return m_sw; }

private:
    quint16 m_sw;
};

// Whether a PIN was refused (or may have been, the connection having broken
// during VERIFY). The program keeps one for its whole run; once set it stays
// set, and no PIN is tried again on any card.
class PinDurumu {
public:
    bool basarisiz() const { return m_basarisiz; }
    void isaretle() { m_basarisiz = true; }

    // The program's own, read and written on the UI thread only.
    static PinDurumu &calisma();

private:
    bool m_basarisiz = false;
};

// The one road from an open card to the PIN check, guarding the card's PIN
// counter: no PIN with fewer than three tries left, at most one refused PIN
// per run, and a connection lost during VERIFY counted as a refusal.
class ImzaAkisi {
public:
    using Saat = std::function<QDateTime()>;

    // `durum` defaults to the program's own (PinDurumu::calisma()).
    explicit ImzaAkisi(KartGunlugu gunluk, Saat saat = {}, PinDurumu *durum = nullptr);

    // Profile by ATR, application or discovery, certificate; refuses a card
    // it cannot sign with and a certificate outside its validity.
    QCoro::Task<KartHazir> hazirla(std::shared_ptr<ApduKanali> kanal, QByteArray atr);
    // Why no PIN may be asked for, or absent.
    QCoro::Task<std::optional<QString>> pinOncesiEngel(const KartHazir &hazir);
    // VERIFY with the encoded PIN; `sonuc` hears the card's answer. Throws
    // PinReddedildi when the card refuses it.
    QCoro::Task<> pinDogrula(const KartHazir &hazir, const PinBaytlari &pin,
                             std::function<void(const PinSonucu &)> sonuc);

    using PinGeriBildirimi = std::function<void(const PinSonucu &)>;

    // A CMS signature of the 32-byte digest with the card, the PIN already
    // verified: the signing-command search, each answer checked against the
    // certificate. The PIN is sent again only when the card forgets it.
    QCoro::Task<QByteArray> cmsUret(const KartHazir &hazir, const PinBaytlari &pin, QByteArray ozet,
                                    CmsSecenekleri secenekler = {});

    // One file: read it (failures come before the PIN), verify the PIN,
    // sign and package. `pin` is zero when the call ends, on every path.
    QCoro::Task<ImzaSonucu> imzala(const KartHazir &hazir, QByteArray veri, QString ad,
                                   PinBaytlari &pin, PinGeriBildirimi sonuc, bool udf);
    // Several files with one VERIFY: every file is read before the PIN, then
    // each is signed on its own. Results in input order; a failure ends it
    // all. `pin` is zero when the call ends, on every path.
    QCoro::Task<QList<ImzaSonucu>> cokluImzala(const KartHazir &hazir, QList<ImzaBelgesi> belgeler,
                                               PinBaytlari &pin, PinGeriBildirimi sonuc);
    // VERIFY, then a CMS over the digest with the signing time; the PIN is
    // left to its caller.
    QCoro::Task<QByteArray> cmsImzala(const KartHazir &hazir, const PinBaytlari &pin,
                                      QByteArray ozet, std::optional<QByteArray> gomulu,
                                      PinGeriBildirimi sonuc);

    // Set by a refused PIN or a connection lost during VERIFY; never reset
    // while the program runs.
    static bool pinBasarisiz() { return PinDurumu::calisma().basarisiz(); }

    // The two halves of signing a file. Reading throws (KartHatasi naming
    // the file) for what cannot be signed, so a caller may check its files
    // before it asks for a PIN.
    struct OkunanBelge {
        QByteArray ozet;                           // what the signature covers
        std::optional<QList<ZipGirdisi>> girdiler; // a UDF's entries
    };
    OkunanBelge _hazirla(const QByteArray &veri, const QString &ad, bool udf) const;
    QCoro::Task<ImzaSonucu> _paketle(const KartHazir &hazir, const PinBaytlari &pin,
                                     const QByteArray &veri, const QString &ad,
                                     const OkunanBelge &okunan);
    // A caller that keeps the signers already in a UDF beside the new one,
    // rather than replacing them, has the log say so.
    void imzacilariKoru() { m_imzacilariKoru = true; }

    // The proposed name of the signed output: "dilekce.UDF" gives
    // "dilekce-imzali.udf", "rapor.pdf" gives "rapor.pdf.imz".
    static QString onerilenAd(const QString &ad, bool udf);

private:
    // A file read off the caller's thread: what was found, or why not, and
    // the log lines to write in their order.
    struct Okuma {
        std::optional<OkunanBelge> okunan;
        QStringList satirlar;
        std::optional<QString> hata;
    };
    static Okuma belgeOku(const QByteArray &veri, const QString &ad, bool udf, bool imzacilariKoru);
    static OkunanBelge belgeyiOku(const QByteArray &veri, const QString &ad, bool udf,
                                  bool imzacilariKoru, QStringList &satirlar);
    QCoro::Task<OkunanBelge> arkadaHazirla(QByteArray veri, QString ad, bool udf) const;
    OkunanBelge okumayiBitir(Okuma okuma) const;
    void yaz(const QString &satir) const;

    KartGunlugu m_gunluk;
    Saat m_saat;
    PinDurumu *m_durum;
    bool m_imzacilariKoru = false;
};

} // namespace mirvane
