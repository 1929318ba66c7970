// Writes a PNG of the FTP window before, during and after a transfer to a local server, and
// maximised after a refused password and a file the web server does not give, in French and in
// English: ftpwin_shots OUTPUT_FOLDER. Runs on any Qt platform (offscreen or Xvfb);
// scripts/screenshots.sh calls it.
#include "core/file_io.h"
#include "core/language.h"
#include "net/http_server.h"
#include "net/pyftpd.h"
#include "support/temp_dir.h"
#include "ui/dialogs/ftp_window.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace qp;
using namespace qp::ui;

namespace {

QString g_out;

void save(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QString path = g_out + "/" + name + ".png";
    w.grab().save(path);
    std::printf("%s\n", path.toLocal8Bit().constData());
}

void fill(net::FTPJob& job, const test::PyFtpd& server, const std::string& dir) {
    job.server = "127.0.0.1";
    job.port = server.login().port;
    job.user = test::PyFtpd::kUser;
    for (const char* name : {"episode-12.mp3", "podcast.Xml", "podcast.qprj"}) {
        net::FTPFile f;
        f.local_file = dir + name;
        f.remote_path = std::string(name).ends_with(".mp3") ? std::string("media/") + name
                                                            : std::string("site/") + name;
        job.files.push_back(f);
    }
}

void send(FtpWindow& w) {
    QTest::keyClicks(w.control<QLineEdit>(kFtpPass), test::PyFtpd::kPassword);
    QTest::mouseClick(w.control<QPushButton>(kFtpSend), Qt::LeftButton);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 64;
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    test::TempDir dir;
    if (!write_file(dir.path() + "episode-12.mp3", std::string(64 << 20, 'e')) ||
        !write_file(dir.path() + "podcast.Xml", "<rss/>") ||
        !write_file(dir.path() + "podcast.qprj", "project"))
        return 1;

    for (const char* language : {"français", "english"}) {
        const QString tag = language[0] == 'e' ? "en" : "fr";
        LangTable lang({std::string(QP_SOURCE_DIR) + "/data/Lang/"});
        lang.Lang_Select(language);

        test::PyFtpd slow(256 * 1024); // slow enough to be caught mid-file
        net::FTPJob during_job;
        fill(during_job, slow, dir.path());
        {
            FtpWindow w(nullptr, during_job, lang, net::ftp_client_seams());
            w.show();
            QTest::keyClicks(w.control<QLineEdit>(kFtpPass), test::PyFtpd::kPassword);
            save(w, "ftp-before-" + tag);
            QTest::mouseClick(w.control<QPushButton>(kFtpSend), Qt::LeftButton);
            const auto* bar = w.control<QProgressBar>(kFtpProgress);
            (void)QTest::qWaitFor([&] { return bar->value() >= 10; }, 30000);
            save(w, "ftp-during-" + tag);
            w.close();
        }
        test::PyFtpd fast;
        net::FTPJob after_job;
        fill(after_job, fast, dir.path());
        FtpWindow w(nullptr, after_job, lang, net::ftp_client_seams());
        w.show();
        send(w);
        (void)QTest::qWaitFor([&] { return w.sender().finished(); }, 30000);
        save(w, "ftp-after-" + tag);

        // Maximised: a refused password, then a publish whose episode the web server lacks.
        test::PyFtpd served;
        test::HttpServer web(served.root());
        net::FTPJob checked_job;
        fill(checked_job, served, dir.path());
        checked_job.files[0].address = web.url("podcast/episode-12.mp3");
        checked_job.files[1].address = web.url("site/podcast.Xml");
        FtpWindow big(nullptr, checked_job, lang, net::ftp_client_seams());
        big.showMaximized();
        // Without a window manager (Xvfb) nobody maximises: the window takes the screen itself.
        if (!big.isMaximized() || big.width() <= 400)
            big.setGeometry(big.screen()->availableGeometry());
        QTest::keyClicks(big.control<QLineEdit>(kFtpPass), "wrong");
        QTest::mouseClick(big.control<QPushButton>(kFtpSend), Qt::LeftButton);
        auto* pass = big.control<QLineEdit>(kFtpPass);
        (void)QTest::qWaitFor([&] { return pass->isEnabled(); }, 30000);
        send(big); // the window selected the refused password: typing replaces it
        (void)QTest::qWaitFor([&] { return big.sender().finished(); }, 30000);
        save(big, "ftp-maximised-" + tag);

        // An S3 account whose secret key the keyring holds, before sending.
        net::FTPJob store_job;
        store_job.protocol = Protocol::S3;
        store_job.server = "https://s3.eu-west-3.amazonaws.com";
        store_job.user = "AKIAIOSFODNN7EXAMPLE";
        KeyringSeams keyring;
        keyring.available = [] { return Status{}; };
        keyring.read = [](const net::KeyringKey&) -> Result<std::string> {
            return std::string("wJalrXUtnFEMI/K7MDENG");
        };
        FtpWindow store(nullptr, store_job, lang, net::ftp_client_seams(), keyring);
        store.show();
        QApplication::processEvents();
        save(store, "ftp-s3-" + tag);
    }
    return 0;
}
