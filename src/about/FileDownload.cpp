/*
 * Fetches a URL into memory under limits on size, time and redirects, and writes the file only
 * after the whole body has arrived. A local event loop makes the call blocking: network signals
 * feed the receiver, and the reply's end or the deadline's abort leaves the loop.
 */
#include "about/FileDownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <memory>

namespace {

// Receives the reply's body up to the size limit; a larger one ends the transfer.
class Receiver
{
public:
    Receiver(QNetworkReply &reply, qint64 maxBytes)
        : m_reply(reply)
        , m_maxBytes(maxBytes)
    {
    }

    void take()
    {
        if (m_tooLarge || !m_reply.isOpen())
            return;
        const qint64 announced = m_reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Reading one byte past the cap tells a full body from an oversized one. With a cap of 100
        // and 60 bytes held, up to 41 are read; 100 in total passes, 101 does not. A missing
        // length header counts as 0 and leaves the decision to this.
        m_body += m_reply.read(m_maxBytes + 1 - m_body.size());
        if (announced > m_maxBytes || m_body.size() > m_maxBytes) {
            // Set before the abort, whose signals can lead back into this method.
            m_tooLarge = true;
            m_reply.abort();
        }
    }

    bool tooLarge() const { return m_tooLarge; }
    const QByteArray &body() const { return m_body; }

private:
    QNetworkReply &m_reply;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_tooLarge = false;
};

bool save(const QString &path, const QByteArray &body)
{
    // QSaveFile writes to a temporary file and renames it at commit, so a failed write leaves an
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(body);
    return file.commit();
}

} // namespace

bool DownloadToFile(const QUrl &url, const QString &path, const DownloadLimits &limits)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    // Declared after the manager so that it is destroyed first; the manager would otherwise delete
    // it as its child.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // However the body is framed (a length, chunks, or until the server hangs up), no more than the
    // cap and one byte is taken in: the transfer is held back there and then aborted.
    reply->setReadBufferSize(limits.maxBytes + 1);
    Receiver receiver(*reply, limits.maxBytes);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&receiver] { receiver.take(); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&receiver] { receiver.take(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(limits.timeoutMs);
    // A reply that has already finished would not signal again, and the loop would wait for ever.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    // Takes what is still buffered at the end. This can still exceed the cap, so the outcome is
    // judged afterwards.
    if (!receiver.tooLarge() && !timedOut && reply->error() == QNetworkReply::NoError)
        receiver.take();

    const bool whole = !timedOut && !receiver.tooLarge() && reply->error() == QNetworkReply::NoError;
    if (whole)
        save(path, receiver.body());
    return whole;
}
