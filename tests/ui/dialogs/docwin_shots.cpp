// Writes a PNG of each page of the document window, in French and in English, with the example
// project's channel loaded: docwin_shots OUTPUT_FOLDER SOURCE_DIR.
#include "core/dates.h"
#include "core/file_io.h"
#include "core/language.h"
#include "core/project_file.h"
#include "support/temp_dir.h"
#include "ui/dialogs/doc_window.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <cstdio>

using namespace qp::ui;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 64;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const std::string source = argv[2];

    qp::Doc doc;
    qp::DocDefaults(doc);
    if (!qp::ReadProject(doc, source + "/examples/podcast.qprj"))
        return 1;
    // The directory and namespace pages, filled as a podcaster would.
    doc.iTunesCategory = "Music";
    doc.iTunesSubCategory = "Music Interviews";
    doc.iTunesExplicit = "false";
    doc.iTunesType = "episodic";
    doc.iTunesOwnerName = "H\xC3\xA9l\xC3\xA8ne Martin";
    doc.Flag |= qp::kPodcastInclude;
    doc.PodcastLocked = "yes";
    doc.PodcastLockedOwner = "host@example.org";
    doc.PodcastFundingUrl = "https://example.org/soutenir";
    doc.PodcastFundingText = "Soutenez l'\xC3\xA9mission";
    // The artwork chosen on disk: a PNG of 1400 x 1400 pixels.
    qp::test::TempDir art;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x05\x78\0\0\x05\x78", 24);
    if (!qp::write_file(art.path() + "cover.png", png + std::string(20, '\0')))
        return 1;
    doc.ImageFile = art.path() + "cover.png";
    doc.WebSubHub = "https://pubsubhubbub.appspot.com/";
    doc.NotifyDirectories = 1;
    doc.MeasurePrefix = "https://stats.example.org/e/";
    // The namespace's own pages.
    doc.Persons = {{"H\xC3\xA9l\xC3\xA8ne Martin", "host", "", "https://example.org/helene.jpg",
                    "https://example.org/helene"},
                   {"Paul Durand", "editor", "post-production", "", "https://example.org/paul"},
                   {"Studio Lumi\xC3\xA8re", "sound designer", "audio post-production", "", ""}};
    doc.Location = "Lyon, France";
    doc.LocationGeo = "geo:45.7597,4.8422";
    doc.LocationOsm = "R120965";
    doc.Trailers = {{"La saison 2 arrive", "https://example.org/media/bande-annonce-s2.mp3",
                     qp::date_from_fields(2026, 9, 1, 8, 0, 0), 2480000, "audio/mpeg", 2},
                    {"Premi\xC3\xA8re bande-annonce", "https://example.org/media/bande-annonce.mp3",
                     qp::date_from_fields(2025, 3, 14, 7, 30, 0), 1830000, "audio/mpeg", 1}};
    doc.License = "CC-BY-SA-4.0";
    doc.Medium = "podcast";
    doc.UpdateFrequency = "Chaque lundi";
    doc.UpdateFrequencyRule = "FREQ=WEEKLY;BYDAY=MO";
    doc.UpdateFrequencyStart = "2025-01-06";
    doc.Texts = {{"verify", "S6lpp-7ZCn8-dZfGc-OoyVG"},
                 {"ai-policy", "Aucune transcription automatique"}};
    doc.Blocks = {{"youtube", 1}, {"google", 1}};
    doc.Podroll = {{"917393e3-1b1e-5cef-ace4-edaa54e1f810", "https://example.org/amis/feed.xml", "",
                    "podcast", "Les amis du jazz"},
                   {"", "https://example.net/radio/rss", "", "", "Radio du quartier"}};
    doc.ValueType = "lightning";
    doc.ValueMethod = "keysend";
    doc.ValueSuggested = "0.00000005000";
    doc.ValueRecipients = {
        {"H\xC3\xA9l\xC3\xA8ne", "node",
         "02d5c1bf8b940dc9cadca86d1b0a3c37fbe39cee4c7e839e33bef9174531d27f52", 90, 0, "", ""},
        {"Podcast Index", "node",
         "03ae9f91a0cb8ff43840e3c322c4c61f019d8c1c3cea15a25cfc425ac605e61a4a", 5, 1, "", ""},
        {"Paul", "lnaddress", "paul@example.org", 5, 0, "696969", "eChoVKtO1KujpAA5HCoB"}};

    for (const char* language : {"français", "english"}) {
        const QString tag = language[0] == 'e' ? "en" : "fr";
        qp::LangTable lang({source + "/data/Lang/"});
        lang.Lang_Select(language);
        DocWindow window(nullptr, lang, doc);
        window.show();
        for (int page = 0; page < window.panel()->count(); ++page) {
            window.panel()->setCurrentIndex(page);
            QApplication::processEvents();
            const QString path = QString("%1/docwin-%2-%3.png").arg(out, tag).arg(page);
            window.grab().save(path);
            std::printf("%s\n", path.toLocal8Bit().constData());
        }
        window.close();

        // The same account on an S3 store, as a podcaster behind a CDN fills it in.
        qp::Doc stored = doc;
        stored.Protocol = qp::Protocol::S3;
        stored.Client = "https://s3.eu-west-3.amazonaws.com";
        stored.User = "AKIAIOSFODNN7EXAMPLE";
        stored.S3Region = "eu-west-3";
        stored.S3Bucket = "mon-podcast";
        stored.CacheMedia = "public, max-age=604800";
        DocWindow s3(nullptr, lang, stored);
        s3.show();
        s3.panel()->setCurrentIndex(kDocPageFtp);
        QApplication::processEvents();
        const QString path = QString("%1/docwin-%2-s3.png").arg(out, tag);
        s3.grab().save(path);
        std::printf("%s\n", path.toLocal8Bit().constData());
    }
    return 0;
}
