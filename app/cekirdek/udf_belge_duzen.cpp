// Editing plain paragraphs. Edits change run texts and the token list only;
// writing rebuilds the plain text and the offsets from them.
#include "udf_belge.h"
#include "udf_belge_ic.h"

#include <QRegularExpression>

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

void UdfBelge::degistir(Blok blok, const QString &metin)
{
    const qsizetype no = blokNo(blok);
    duzenDenetle(m_bloklar[no]);
    const std::shared_ptr<const Dugum> dugum = m_bloklar[no].dugum;
    QStringList satirlar = satirlaraBol(metin);

    QList<JetonRef> R = dugum->obekListesi;
    QString O;
    for (const JetonRef &j : std::as_const(R))
        O += j->obekMetni;
    const QString N = satirlar.first() + (O.endsWith(u'\n') ? u"\n"_s : QString());

    if (N != O) {
        qsizetype i = 0;
        while (i < O.size() && i < N.size() && O[i] == N[i])
            ++i;
        qsizetype j = 0;
        while (j < O.size() - i && j < N.size() - i && O[O.size() - 1 - j] == N[N.size() - 1 - j])
            ++j;
        const qsizetype d = O.size() - j;
        const QString I = N.mid(i, N.size() - j - i);

        // The run that takes the typed text: the one where the change starts.
        JetonRef alici;
        qsizetype s = 0;
        for (const JetonRef &r : std::as_const(R)) {
            if (r->ad() == u"content" && ((i == 0 && !alici) || s < i))
                alici = r;
            s += r->obekMetni.size();
            if (s >= i && alici)
                break;
        }
        if (!alici) {
            for (const JetonRef &r : std::as_const(R)) {
                if (r->ad() == u"content") {
                    alici = r;
                    break;
                }
            }
        }
        if (!alici) {
            // No text run at all: a new one goes where the change starts, so
            // the text keeps its order around space and tab runs.
            alici = yeniObek(udf_ic::varsayilanObek.toString(), QString());
            qsizetype k = 0;
            for (qsizetype bas = 0; k < R.size() && bas < i; ++k)
                bas += R[k]->obekMetni.size();
            qsizetype sira;
            if (k < R.size()) {
                sira = jetonSirasi(R[k].get());
            } else if (!R.isEmpty()) {
                sira = jetonSirasi(R.last().get()) + 1;
            } else {
                Jeton &acilis = *dugum->acilis;
                sira = jetonSirasi(&acilis, dugum->acilisSirasi) + 1;
                if (acilis.tur == JTur::tek) {
                    // A self-closing paragraph opens to hold its first run.
                    acilis.ham = acilisEtiketi(acilis.ham);
                    acilis.tur = JTur::ac;
                    m_jetonlar.insert(
                        sira, std::make_shared<Jeton>(u"</"_s + acilis.ad() + u'>', JTur::kapa));
                }
            }
            m_jetonlar.insert(sira, alici);
            R.insert(k, alici);
        }

        QStringList yeniMetinler;
        qsizetype b = 0;
        for (const JetonRef &r : std::as_const(R)) {
            const qsizetype e = b + r->obekMetni.size();
            QString yeni;
            if (b < i)
                yeni += QStringView(O).mid(b, std::min(e, i) - b);
            if (r == alici)
                yeni += I;
            if (d < e)
                yeni += QStringView(O).mid(std::max(d, b), e - std::max(d, b));
            yeniMetinler.append(yeni);
            b = e;
        }
        for (qsizetype k = 0; k < R.size(); ++k)
            R[k]->obekMetni = yeniMetinler[k];

        // Empty runs go; the uncovered text before one moves on with the
        // next run, or, after the last, joins the last remaining run.
        for (qsizetype k = 0; k < R.size() && R.size() > 1;) {
            if (!R[k]->obekMetni.isEmpty()) {
                ++k;
                continue;
            }
            if (k + 1 < R.size())
                R[k + 1]->araMetin.prepend(R[k]->araMetin);
            else
                R[k - 1]->obekMetni += R[k]->araMetin;
            m_jetonlar.removeAt(jetonSirasi(R[k].get()));
            R.removeAt(k);
        }
        m_degisti = true;
    }
    yapiKur();

    if (satirlar.size() > 1) {
        satirlar.removeFirst();
        ekle(m_bloklar[blokNo(blok)], satirlar.join(u'\n'));
    }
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
