// Writes a PNG of each page of the document window, in French and in English, with the example
// project's channel loaded: docwin_shots OUTPUT_FOLDER SOURCE_DIR.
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
        s3.panel()->setCurrentIndex(s3.panel()->count() - 1);
        QApplication::processEvents();
        const QString path = QString("%1/docwin-%2-s3.png").arg(out, tag);
        s3.grab().save(path);
        std::printf("%s\n", path.toLocal8Bit().constData());
    }
    return 0;
}
