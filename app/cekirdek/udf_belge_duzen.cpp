// Editing plain paragraphs. Edits change run texts and the token list only;
// writing rebuilds the plain text and the offsets from them.
#include "udf_belge.h"
#include "udf_belge_ic.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace mirvane {

using udf_ic::ozellikDegeri;

namespace {

QStringList satirlaraBol(QString metin)
{
    metin.replace(u"\r\n"_s, u"\n"_s);
    metin.replace(u'\r', u'\n');
    return metin.split(u'\n');
}

// A tag copied as a paragraph's opening tag must open one.
QString acilisEtiketi(const QString &ham)
{
    static const QRegularExpression tekSonu(u"\\s*/>$"_s);
    QString etiket = ham;
    if (etiket.endsWith(u"/>"))
        etiket.replace(tekSonu, u">"_s);
    return etiket;
}

JetonRef yeniObek(const QString &ham, const QString &metin)
{
    auto obek = std::make_shared<Jeton>(ham, JTur::tek);
    obek->obekMetni = metin;
    return obek;
}

// O[bas, son) of the old text is replaced by `eklenen`.
struct Bolge {
    qsizetype bas;
    qsizetype son;
    QString eklenen;
};

// Beyond this many inserted and deleted characters the edit counts as one
// region: the diff's memory grows with its square.
constexpr qsizetype enCokFark = 1000;

// The changed regions between a and b (no common start or end), by the
// shortest edit script over UTF-16 units; empty when it is longer than
// enCokFark.
QList<Bolge> ortaFarklar(QStringView a, QStringView b, qsizetype kayma)
{
    const qsizetype n = a.size(), m = b.size();
    const qsizetype enCok = std::min(n + m, enCokFark);
    const qsizetype ofset = enCok + 1;
    std::vector<qsizetype> v(2 * ofset + 1, 0);
    std::vector<std::vector<qsizetype>> iz;
    bool bulundu = false;
    for (qsizetype d = 0; d <= enCok && !bulundu; ++d) {
        iz.push_back(v);
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[ofset + k - 1] < v[ofset + k + 1]))
                              ? v[ofset + k + 1]
                              : v[ofset + k - 1] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[x] == b[y])
                ++x, ++y;
            v[ofset + k] = x;
            if (x >= n && y >= m) {
                bulundu = true;
                break;
            }
        }
    }
    if (!bulundu)
        return {};

    // Back from the end: each step is one deleted or inserted unit, with the
    // common run after it.
    struct Adim {
        qsizetype x; // position in a before the step
        qsizetype y; // position in b before the step
        bool silme;  // a[x] deleted, else b[y] inserted
    };
    std::vector<Adim> adimlar;
    qsizetype x = n, y = m;
    for (qsizetype d = qsizetype(iz.size()) - 1; d > 0; --d) {
        const std::vector<qsizetype> &onceki = iz[d];
        const qsizetype k = x - y;
        const bool asagi = k == -d || (k != d && onceki[ofset + k - 1] < onceki[ofset + k + 1]);
        const qsizetype oncekiK = asagi ? k + 1 : k - 1;
        const qsizetype oncekiX = onceki[ofset + oncekiK];
        const qsizetype oncekiY = oncekiX - oncekiK;
        adimlar.push_back({oncekiX, oncekiY, !asagi});
        x = oncekiX;
        y = oncekiY;
    }
    std::reverse(adimlar.begin(), adimlar.end());

    // Steps with no common run between them make one region.
    QList<Bolge> bolgeler;
    qsizetype yBas = 0, xSon = -1, ySon = -1;
    const auto kapat = [&] {
        bolgeler.last().son = kayma + xSon;
        bolgeler.last().eklenen = b.mid(yBas, ySon - yBas).toString();
    };
    for (const Adim &s : adimlar) {
        if (s.x != xSon || s.y != ySon) {
            if (!bolgeler.isEmpty())
                kapat();
            bolgeler.append({kayma + s.x, kayma + s.x, QString()});
            yBas = s.y;
        }
        xSon = s.x + (s.silme ? 1 : 0);
        ySon = s.y + (s.silme ? 0 : 1);
    }
    if (!bolgeler.isEmpty())
        kapat();
    return bolgeler;
}

// The regions where the new text differs from the old. The common start and
// end are taken off first, so a single change gives the one region it always
// gave; only what lies between them is compared in detail.
QList<Bolge> degisenBolgeler(const QString &O, const QString &N)
{
    qsizetype i = 0;
    while (i < O.size() && i < N.size() && O[i] == N[i])
        ++i;
    qsizetype j = 0;
    while (j < O.size() - i && j < N.size() - i && O[O.size() - 1 - j] == N[N.size() - 1 - j])
        ++j;
    const qsizetype d = O.size() - j;
    const QString I = N.mid(i, N.size() - j - i);
    if (i < d && !I.isEmpty()) {
        QList<Bolge> bolgeler = ortaFarklar(QStringView(O).mid(i, d - i), I, i);
        if (!bolgeler.isEmpty())
            return bolgeler;
    }
    return {{i, d, I}};
}

// The run that takes a region's new text: the one where the change starts
// (the first text run for a change at the very start); null when the
// paragraph has no text run.
JetonRef aliciBul(const QList<JetonRef> &obekler, qsizetype bas)
{
    JetonRef alici;
    qsizetype s = 0;
    for (const JetonRef &r : obekler) {
        if (r->ad() == u"content" && ((bas == 0 && !alici) || s < bas))
            alici = r;
        s += r->obekMetni.size();
        if (s >= bas && alici)
            return alici;
    }
    if (alici)
        return alici;
    for (const JetonRef &r : obekler) {
        if (r->ad() == u"content")
            return r;
    }
    return nullptr;
}

// Each run's new text: its old characters that no region removed, and each
// region's new text in the run that takes it, at the region's place (clamped
// to the run, as a receiver may end before its region or start after it).
QStringList obekMetinleriniKur(const QList<JetonRef> &obekler, const QString &O,
                               const QList<Bolge> &bolgeler, const QList<JetonRef> &alicilar)
{
    // O[x, y) without the removed parts.
    const auto kalan = [&](qsizetype x, qsizetype y) {
        QString parca;
        for (const Bolge &b : bolgeler) {
            if (x >= y)
                break;
            if (b.son <= x || b.bas == b.son)
                continue;
            if (b.bas >= y)
                break;
            if (b.bas > x)
                parca += QStringView(O).mid(x, b.bas - x);
            x = std::max(x, b.son);
        }
        if (x < y)
            parca += QStringView(O).mid(x, y - x);
        return parca;
    };
    QStringList metinler;
    qsizetype bas = 0;
    for (const JetonRef &r : obekler) {
        const qsizetype son = bas + r->obekMetni.size();
        QString yeni;
        qsizetype konum = bas;
        for (qsizetype k = 0; k < bolgeler.size(); ++k) {
            if (alicilar[k] != r)
                continue;
            const qsizetype kesit = std::clamp(bolgeler[k].bas, bas, son);
            if (kesit > konum) {
                yeni += kalan(konum, kesit);
                konum = kesit;
            }
            yeni += bolgeler[k].eklenen;
        }
        yeni += kalan(konum, son);
        metinler.append(yeni);
        bas = son;
    }
    return metinler;
}

const QString duzenlenemezBlok =
    u"Bu blok (tablo, görsel ya da alan içeren paragraf) düzenlenemez; olduğu gibi korunur."_s;

} // namespace

void UdfBelge::duzenlenebilirDenetle() const
{
    if (!m_duzenlenebilir)
        throw UdfHatasi(m_duzenlemeEngeli.value_or(u"Belge düzenlenemez."_s));
}

void UdfBelge::duzenDenetle(const Blok &blok) const
{
    duzenlenebilirDenetle();
    if (!blok.yalinParagraf)
        throw UdfHatasi(duzenlenemezBlok);
}

qsizetype UdfBelge::blokNo(const Blok &blok) const
{
    if (blok.dugum) {
        const Jeton *acilis = blok.dugum->acilis.get();
        for (qsizetype i = 0; i < m_bloklar.size(); ++i) {
            if (m_bloklar[i].dugum->acilis.get() == acilis)
                return i;
        }
    }
    throw UdfHatasi(u"Blok bulunamadı."_s);
}

Blok UdfBelge::paragraflarEkle(qsizetype konum, const QString &acilis, const QString &obek,
                               const QStringList &satirlar)
{
    QList<JetonRef> yeniler;
    yeniler.reserve(satirlar.size() * 3);
    for (const QString &satir : satirlar) {
        m_vekilVar = m_vekilVar || vekilIcerir(satir);
        yeniler.append(std::make_shared<Jeton>(acilis, JTur::ac));
        yeniler.append(yeniObek(obek, satir + u'\n'));
        yeniler.append(std::make_shared<Jeton>(udf_ic::paragrafKapanisi.toString(), JTur::kapa));
    }
    const Jeton *ilk = yeniler.first().get();

    QList<JetonRef> jetonlar;
    jetonlar.reserve(m_jetonlar.size() + yeniler.size());
    jetonlar.append(m_jetonlar.mid(0, konum));
    jetonlar.append(yeniler);
    jetonlar.append(m_jetonlar.mid(konum));
    m_jetonlar = std::move(jetonlar);
    m_degisti = true;
    yarimKarakterleriOnar();
    yapiKur();

    for (const Blok &blok : std::as_const(m_bloklar)) {
        if (blok.dugum->acilis.get() == ilk)
            return blok;
    }
    throw UdfHatasi(u"Blok bulunamadı."_s); // not reached: the block was just made
}

Blok UdfBelge::ekle(std::optional<Blok> cipa, const QString &metin)
{
    duzenlenebilirDenetle();
    const qsizetype cipaNo = cipa ? blokNo(*cipa) : -1;

    // The pattern: the anchor, else the nearest plain paragraph before it
    // (before the end without an anchor), else the first one of the document.
    const Blok *ornek = nullptr;
    if (cipaNo >= 0 && m_bloklar[cipaNo].yalinParagraf)
        ornek = &m_bloklar[cipaNo];
    for (qsizetype i = (cipaNo >= 0 ? cipaNo : m_bloklar.size()) - 1; !ornek && i >= 0; --i) {
        if (m_bloklar[i].yalinParagraf)
            ornek = &m_bloklar[i];
    }
    for (qsizetype i = 0; !ornek && i < m_bloklar.size(); ++i) {
        if (m_bloklar[i].yalinParagraf)
            ornek = &m_bloklar[i];
    }

    const QString acilis =
        ornek ? acilisEtiketi(ornek->dugum->acilis->ham) : udf_ic::varsayilanParagraf.toString();
    QString obek = udf_ic::varsayilanObek.toString();
    if (ornek) {
        for (const JetonRef &j : ornek->dugum->obekListesi) {
            if (j->ad() == u"content") {
                obek = j->ham;
                break;
            }
        }
    }
    for (const QStringView bicim : {u"bold", u"italic", u"underline"})
        obek = ozYaz(obek, bicim, std::nullopt);
    if (!obek.endsWith(u"/>")) {
        static const QRegularExpression acikSonu(u">\\s*$"_s);
        obek.remove(acikSonu);
        while (!obek.isEmpty() && udf_ic::xmlBoslugu(obek.back()))
            obek.chop(1);
        obek += u" />"_s;
    }

    qsizetype konum = 0;
    if (cipaNo >= 0) {
        const Dugum &d = *m_bloklar[cipaNo].dugum;
        konum = jetonSirasi(d.kapanis.get(), d.kapanisSirasi) + 1;
    } else {
        // Before the white space that precedes the closing elements tag.
        for (qsizetype i = m_jetonlar.size() - 1; i >= 0; --i) {
            const Jeton &j = *m_jetonlar[i];
            const bool bosluk = j.tur == JTur::metin &&
                                std::all_of(j.ham.cbegin(), j.ham.cend(), udf_ic::xmlBoslugu);
            if (!bosluk) {
                konum = i + 1;
                break;
            }
        }
    }
    return paragraflarEkle(konum, acilis, obek, satirlaraBol(metin));
}

JetonRef UdfBelge::bosObekEkle(const Dugum &dugum, QList<JetonRef> &obekler, qsizetype bas)
{
    // Where the change starts, so the text keeps its order around space and
    // tab runs.
    JetonRef alici = yeniObek(udf_ic::varsayilanObek.toString(), QString());
    qsizetype k = 0;
    for (qsizetype b = 0; k < obekler.size() && b < bas; ++k)
        b += obekler[k]->obekMetni.size();
    qsizetype sira;
    if (k < obekler.size()) {
        sira = jetonSirasi(obekler[k].get());
    } else if (!obekler.isEmpty()) {
        sira = jetonSirasi(obekler.last().get()) + 1;
    } else {
        Jeton &acilis = *dugum.acilis;
        sira = jetonSirasi(&acilis, dugum.acilisSirasi) + 1;
        if (acilis.tur == JTur::tek) {
            // A self-closing paragraph opens to hold its first run.
            acilis.ham = acilisEtiketi(acilis.ham);
            acilis.tur = JTur::ac;
            m_jetonlar.insert(sira,
                              std::make_shared<Jeton>(u"</"_s + acilis.ad() + u'>', JTur::kapa));
        }
    }
    m_jetonlar.insert(sira, alici);
    obekler.insert(k, alici);
    return alici;
}

void UdfBelge::bosObekleriAt(QList<JetonRef> &obekler)
{
    for (qsizetype k = 0; k < obekler.size() && obekler.size() > 1;) {
        if (!obekler[k]->obekMetni.isEmpty()) {
            ++k;
            continue;
        }
        // After the last run the uncovered text joins the last remaining one.
        if (k + 1 < obekler.size())
            obekler[k + 1]->araMetin.prepend(obekler[k]->araMetin);
        else
            obekler[k - 1]->obekMetni += obekler[k]->araMetin;
        m_jetonlar.removeAt(jetonSirasi(obekler[k].get()));
        obekler.removeAt(k);
    }
}

bool UdfBelge::vekilIcerir(QStringView metin)
{
    return std::any_of(metin.begin(), metin.end(), [](QChar c) { return c.isSurrogate(); });
}

void UdfBelge::yarimKarakterleriOnar()
{
    // Walking every run costs as much as the rest of an edit; most documents
    // never hold a surrogate.
    if (!m_vekilVar)
        return;
    // The text in writing order, piece by piece; a pair may straddle pieces.
    QString *yuksekParca = nullptr; // where a high half waits for its low half
    qsizetype yuksekSira = 0;
    const auto yuksegiAt = [&] {
        if (yuksekParca)
            (*yuksekParca)[yuksekSira] = QChar::ReplacementCharacter;
        yuksekParca = nullptr;
    };
    const auto tara = [&](QString &parca) {
        // Nearly every text has no halves at all: one look suffices.
        if (!yuksekParca && !vekilIcerir(parca))
            return;
        for (qsizetype i = 0; i < parca.size(); ++i) {
            const QChar c = std::as_const(parca)[i];
            if (c.isHighSurrogate()) {
                yuksegiAt();
                yuksekParca = &parca;
                yuksekSira = i;
            } else if (c.isLowSurrogate()) {
                if (yuksekParca)
                    yuksekParca = nullptr;
                else
                    parca[i] = QChar::ReplacementCharacter;
            } else {
                yuksegiAt();
            }
        }
    };
    // Only runs hold text; the other tokens' texts are empty.
    for (const JetonRef &j : std::as_const(m_jetonlar)) {
        tara(j->araMetin);
        tara(j->obekMetni);
    }
    tara(m_kuyruk);
    yuksegiAt();
}

void UdfBelge::degistir(Blok blok, const QString &metin)
{
    const qsizetype no = blokNo(blok);
    duzenDenetle(m_bloklar[no]);
    const std::shared_ptr<const Dugum> dugum = m_bloklar[no].dugum;
    QStringList satirlar = satirlaraBol(metin);
    m_vekilVar = m_vekilVar || vekilIcerir(metin);

    QList<JetonRef> R = dugum->obekListesi;
    QString O;
    for (const JetonRef &j : std::as_const(R))
        O += j->obekMetni;
    const QString N = satirlar.first() + (O.endsWith(u'\n') ? u"\n"_s : QString());

    if (N != O) {
        // Each changed region is put into the run where it starts; what the
        // user did not touch stays in its own run.
        const QList<Bolge> bolgeler = degisenBolgeler(O, N);
        QList<JetonRef> alicilar;
        for (const Bolge &b : bolgeler)
            alicilar.append(aliciBul(R, b.bas));
        if (alicilar.contains(nullptr)) {
            const JetonRef yeni = bosObekEkle(*dugum, R, bolgeler.first().bas);
            for (JetonRef &a : alicilar)
                a = yeni;
        }
        const QStringList yeniMetinler = obekMetinleriniKur(R, O, bolgeler, alicilar);
        for (qsizetype k = 0; k < R.size(); ++k)
            R[k]->obekMetni = yeniMetinler[k];
        bosObekleriAt(R);
        m_degisti = true;
        yarimKarakterleriOnar();
    }
    yapiKur();

    if (satirlar.size() > 1) {
        satirlar.removeFirst();
        ekle(m_bloklar[blokNo(blok)], satirlar.join(u'\n'));
    }
}

UdfBelge::DuzenDurumu UdfBelge::duzenDurumu() const
{
    DuzenDurumu d{{}, m_kuyruk, m_degisti};
    d.jetonlar.reserve(m_jetonlar.size());
    for (const JetonRef &j : m_jetonlar)
        d.jetonlar.push_back(*j);
    return d;
}

void UdfBelge::duzenDurumunaDon(const DuzenDurumu &durum)
{
    QList<JetonRef> jetonlar;
    jetonlar.reserve(qsizetype(durum.jetonlar.size()));
    for (const Jeton &j : durum.jetonlar)
        jetonlar.append(std::make_shared<Jeton>(j));
    m_jetonlar = std::move(jetonlar);
    m_kuyruk = durum.kuyruk;
    m_degisti = durum.degisti;
    yapiKur();
}

bool UdfBelge::DuzenDurumu::operator==(const DuzenDurumu &o) const
{
    // Offsets are worked out again on writing; they are no edit.
    const auto ayni = [](const Jeton &a, const Jeton &b) {
        return a.tur == b.tur && a.ham == b.ham && a.obekMetni == b.obekMetni &&
               a.araMetin == b.araMetin;
    };
    return degisti == o.degisti && kuyruk == o.kuyruk &&
           std::equal(jetonlar.cbegin(), jetonlar.cend(), o.jetonlar.cbegin(), o.jetonlar.cend(),
                      ayni);
}

void UdfBelge::sil(Blok blok)
{
    const qsizetype no = blokNo(blok);
    duzenDenetle(m_bloklar[no]);
    const Dugum &dugum = *m_bloklar[no].dugum;
    const qsizetype bas = jetonSirasi(dugum.acilis.get(), dugum.acilisSirasi);
    const qsizetype son = jetonSirasi(dugum.kapanis.get(), dugum.kapanisSirasi);

    // Uncovered text before the paragraph is not the paragraph's: it stays,
    // in front of whatever follows.
    const QList<JetonRef> obekler = obekleriTopla(dugum);
    if (!obekler.isEmpty() && !obekler.first()->araMetin.isEmpty()) {
        const QString &onceki = obekler.first()->araMetin;
        qsizetype k = son + 1;
        while (k < m_jetonlar.size() && !m_jetonlar[k]->obekMi())
            ++k;
        if (k < m_jetonlar.size())
            m_jetonlar[k]->araMetin.prepend(onceki);
        else
            m_kuyruk.prepend(onceki);
    }

    const bool tekBlok = m_bloklar.size() == 1;
    m_jetonlar.remove(bas, son - bas + 1);
    if (tekBlok) {
        const QList<JetonRef> bos = {
            std::make_shared<Jeton>(udf_ic::varsayilanParagraf.toString(), JTur::ac),
            yeniObek(udf_ic::varsayilanObek.toString(), u"\n"_s),
            std::make_shared<Jeton>(udf_ic::paragrafKapanisi.toString(), JTur::kapa)};
        for (qsizetype k = 0; k < bos.size(); ++k)
            m_jetonlar.insert(bas + k, bos[k]);
    }
    m_degisti = true;
    yarimKarakterleriOnar();
    yapiKur();
}

void UdfBelge::bicimle(Blok blok, const QString &ad, bool acik)
{
    static const QRegularExpression adRe(u"^[A-Za-z_:][\\w:.-]*$"_s);
    const qsizetype no = blokNo(blok);
    duzenDenetle(m_bloklar[no]);
    if (!adRe.match(ad).hasMatch())
        throw UdfHatasi(u"Biçim adı geçersiz: "_s + ad);
    const std::optional<QString> deger = acik ? std::optional(u"true"_s) : std::nullopt;
    for (const JetonRef &j : m_bloklar[no].dugum->obekListesi) {
        if (j->ad() != u"content")
            continue;
        QString yeni = ozYaz(j->ham, ad, deger);
        if (yeni != j->ham) {
            j->ham = std::move(yeni);
            m_degisti = true;
        }
    }
    yapiKur();
}

std::optional<bool> UdfBelge::bicimDurumu(const Blok &blok, const QString &ad) const
{
    qsizetype sayi = 0;
    qsizetype acik = 0;
    for (const JetonRef &j : obekJetonlari(blok)) {
        if (j->ad() != u"content" || j->obekMetni.trimmed().isEmpty())
            continue;
        ++sayi;
        if (ozellikDegeri(j->ham, ad) == u"true"_s)
            ++acik;
    }
    if (acik == 0)
        return false;
    if (acik == sayi)
        return true;
    return std::nullopt;
}

} // namespace mirvane
