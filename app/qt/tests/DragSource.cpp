// A window that drags the files named on its command line wherever the mouse button is
// released, the way a file manager does; the screenshot script drops them on the dialog with it.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class DragSource : public QLabel {
public:
    explicit DragSource(QList<QUrl> urls)
        : QLabel(QStringLiteral("drag source")), urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        setAlignment(Qt::AlignCenter);
        resize(160, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        // The drop target fetches the data after exec() has returned, so the drag outlives
        // this call; Qt deletes it once the transfer is over.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    // As a file manager offers them: the bytes of each name on disk, percent-encoded, whether
    // or not they are valid text (absolute paths expected).
    for (int i = 1; i < argc; ++i) {
        urls.push_back(QUrl::fromEncoded("file://" + QByteArray(argv[i]).toPercentEncoding("/")));
    }
    DragSource source(urls);
    source.move(600, 500);
    source.show();
    return app.exec();
}
