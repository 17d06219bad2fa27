/*
 * Runs and checks the algorithm upload without a window. AlgorithmImageProblem vets the hex text
 * before anything is sent. UploadExchange announces the upload, pauses, runs the caller's hook,
 * then sends the image and reads the answer in one exchange. UploadAnswerText trims that answer
 * for display, and RunningAlgorithmName picks a name out of an effect list.
 */
#include "library/Upload.h"

#include "device/Communication.h"
#include "device/PedalMessages.h"
#include "platform/Errors.h"
#include "platform/Time.h"

UploadResult UploadExchange(PedalLink& link, const QString& image,
                            const std::function<void()>& beforeImage) {
    UploadResult result;
    result.announced = link.Send(msg::PreUpload());
    // If the pre-upload message fails, the image is never sent and answer keeps its default value.
    if (!result.announced) return result;
    // The pedal gets ready to take the image.
    platform::SleepMs(400);
    if (beforeImage) beforeImage();
    // One write of the whole image (the pedal counts it against the length
    // in its header), then its one-line answer.
    Exchange upload;
    upload.what = QStringLiteral("the upload");
    upload.message = msg::AlgorithmImage(image);
    upload.answer = AnswerShape::TextLine(kUploadAnswerLength);
    upload.firstByteTimeoutMs = kUploadAnswerTimeoutMs;
    result.answer = link.Run(upload);
    return result;
}

QString AlgorithmImageProblem(const QString& image) {
    if (image.isEmpty()) return QStringLiteral("the image is empty");
    for (qsizetype i = 0; i < image.size(); ++i) {
        // Characters are checked before parity and size, so a bad character is reported by its
        // 1-based position first: "0G" gives character 2 ('G').
        if (HexDigitValue(image[i]) < 0)
            return QStringLiteral("character %1 of the image ('%2') is not a hexadecimal digit")
                .arg(i + 1)
                .arg(image[i]);
    }
    if (image.size() % 2 != 0)
        return QStringLiteral(
                   "the image has an odd number of hexadecimal digits (%1), so its "
                   "last byte is incomplete")
            .arg(image.size());
    // Two hex digits make one byte, so 131074 digits are 65537 bytes, one more than the limit.
    if (image.size() / 2 > kMaxImageBytes)
        return QStringLiteral("the image has %1 bytes, more than the %2 the pedal link can send")
            .arg(image.size() / 2)
            .arg(kMaxImageBytes);
    return {};
}

QString UploadAnswerText(const QByteArray& received) {
    // The text is clipped to 17 bytes before trimming, so "Upload complete\r\n" becomes "Upload
    // complete".
    QString text = QString::fromLatin1(received.left(kUploadAnswerLength));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

QString RunningAlgorithmName(const QStringList& effectList, const QString& effectNumber) {
    QString first;
    for (const QString& entry : effectList) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // An entry without a colon, or with a blank name, is skipped both for the key match and as
        // the fallback.
        if (colon < 0) continue;
        const QString name = entry.mid(colon + 1).trimmed();
        if (name.isEmpty()) continue;
        // Keys are trimmed and compared without case, so " 01 :Amp" matches "01". An empty
        // effectNumber turns off matching, and the first named entry wins.
        if (!effectNumber.isEmpty() &&
            entry.left(colon).trimmed().compare(effectNumber, Qt::CaseInsensitive) == 0)
            return name;
        if (first.isEmpty()) first = name;
    }
    if (first.isEmpty())
        throw platform::EditorError(QStringLiteral("The effect list names no algorithm"));
    return first;
}
