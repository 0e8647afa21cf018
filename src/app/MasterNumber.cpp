/*
 * Stores and checks the installation's master number as a salted PBKDF2-SHA256 hash line of four
 * '$'-separated fields. HashMasterNumber makes a fresh 16-byte random salt and writes the round
 * count, salt and hash in hex. MatchesMasterHash parses such a line, derives again with the line's
 * own salt and round count, and compares the results. IsMasterNumber reads the line from the
 * App.ini named by theApp and checks against it.
 */
#include "app/MasterNumber.h"

#include "app/VarnelApp.h"
#include "platform/ProfileFile.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

// Rounds written into new hash lines; a check uses the count stored in the line, so lines made
// with other counts still match.
constexpr int kRounds = 120000;
constexpr int kHashBytes = 32;

QByteArray Derive(std::uint32_t number, const QByteArray& salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::number(number), salt,
                                              rounds, kHashBytes);
}

}  // namespace

QString HashMasterNumber(std::uint32_t number)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Fills 16 / 4 = 4 words of 32 bits, which covers all 16 bytes of the salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kRounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(Derive(number, salt, kRounds).toHex()));
}

bool MatchesMasterHash(std::uint32_t number, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    // Bounds the rounds read from the file so a malformed line cannot start a derivation of
    // unbounded length.
    if (!ok || rounds < 1 || rounds > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    // An exact length of 32 lets the loop below index both arrays without a size check.
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    const QByteArray actual = Derive(number, salt, rounds);
    // Compare without an early exit.
    unsigned diff = 0;
    for (int i = 0; i < kHashBytes; ++i)
        diff |= unsigned(uchar(actual[i]) ^ uchar(expected[i]));
    return diff == 0;
}

bool IsMasterNumber(std::uint32_t number)
{
    const QString stored = platform::ProfileGetString(QStringLiteral("GUI"), QStringLiteral("MasterNumberHash"),
                                                      QString(), theApp.m_strExeAppIni, 500);
    // An empty value means no master number is set, so nothing matches.
    return !stored.isEmpty() && MatchesMasterHash(number, stored);
}
