// bench_killed_save [FOLDER] [KILLS] [CONCURRENT_ROUNDS]
// Writes the three files of a save (vehicleno.ini, driverid.ini, then setting.ini) the way the save's worker
// does, in a child process that saves again and again until it is killed (SIGKILL) at a random moment, KILLS
// times (default 500). After each kill it counts the files that are not whole and the sets that break the
// order of the save (a settings file newer than a user file beside it), then saves once more and counts what
// is left beside the three files. Then CONCURRENT_ROUNDS times (default 40) two processes save different sets
// into the folder at once, and it counts the rounds that leave a mixed set. FOLDER (default: a new temporary
// folder) may lie on any file system, a FAT or exFAT card for one.
#include "platform/FileBatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kNames[] = {"vehicleno.ini", "driverid.ini", "setting.ini"};

// The content of `name` in save number `generation` by `writer`: a line that says so and how long the file is,
// filler, and a last line that repeats the number, so that a file cut short or mixed from two is seen.
QByteArray Content(const char* name, qint64 generation, int writer, int size)
{
    const QByteArray head = QByteArray("G ") + QByteArray::number(generation) + ' ' + QByteArray::number(writer) + ' '
                            + name + ' ' + QByteArray::number(size) + '\n';
    const QByteArray tail = "END " + QByteArray::number(generation) + '\n';
    QByteArray body(qMax(0, size - int(head.size() + tail.size())), 'x');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('a' + (generation + i) % 26);
    return head + body + tail;
}

struct Parsed {
    qint64 generation = -1;
    int writer = -1;
};

// The save that wrote the file at `path`, or nothing when it is not whole.
std::optional<Parsed> Whole(const QString& path, const char* name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> head = bytes.left(bytes.indexOf('\n')).split(' ');
    if (head.size() != 5 || head[0] != "G" || head[3] != name)
        return std::nullopt;
    Parsed p{head[1].toLongLong(), head[2].toInt()};
    if (Content(name, p.generation, p.writer, head[4].toInt()) != bytes)
        return std::nullopt;
    return p;
}

bool Save(const QDir& dir, qint64 generation, int writer, QRandomGenerator& random)
{
    platform::FileBatch batch;
    for (const char* name : kNames) {
        // Small user files and a settings file of a few KiB, as a real save writes.
        const int size =
            QByteArray(name) == "setting.ini" ? 3000 + int(random.bounded(6000)) : 40 + int(random.bounded(200));
        batch.Write(dir.filePath(QLatin1String(name)), Content(name, generation, writer, size));
    }
    return batch.Commit();
}

// Names in the folder besides the three files.
QStringList Leftovers(const QDir& dir)
{
    QStringList left = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const char* name : kNames)
        left.removeAll(QLatin1String(name));
    return left;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QDir dir(folder.isEmpty() ? temp.path() : folder);
    const int kills = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    const int rounds = argc > 3 ? std::max(0, std::atoi(argv[3])) : 40;
    QDir().mkpath(dir.path());
    QRandomGenerator random{quint32(::getpid())};

    // How long one save takes here, so that the kills spread over several saves.
    qint64 generation = 1;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        if (!Save(dir, generation++, 0, random)) {
            std::fprintf(stderr, "cannot save into %s\n", qPrintable(dir.path()));
            return 1;
        }
    const qint64 saveUs = qMax<qint64>(1, timer.nsecsElapsed() / 20000);
    std::printf("folder: %s\none save of three files: %lld us\n", qPrintable(dir.path()), saveUs);

    int partial = 0, outOfOrder = 0, midSave = 0, leftAfterKill = 0, leftAfterNext = 0, failedNext = 0;
    for (int k = 0; k < kills; ++k) {
        const qint64 first = generation;
        const pid_t child = ::fork();
        if (child == 0) {
            QRandomGenerator own{quint32(::getpid())};
            for (qint64 g = first;; ++g)
                Save(dir, g, 0, own);
        }
        ::usleep(useconds_t(random.bounded(quint32(saveUs * 5))));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        std::optional<Parsed> found[3];
        for (int i = 0; i < 3; ++i) {
            found[i] = Whole(dir.filePath(QLatin1String(kNames[i])), kNames[i]);
            if (!found[i])
                ++partial;
        }
        if (found[0] && found[1] && found[2]) {
            const qint64 settings = found[2]->generation;
            // The settings file is renamed last: the user files beside it are of its save or the next one.
            for (int i = 0; i < 2; ++i)
                if (found[i]->generation != settings && found[i]->generation != settings + 1)
                    ++outOfOrder;
            if (found[0]->generation != settings)
                ++midSave;
            generation = std::max({generation, found[0]->generation, found[1]->generation, settings}) + 1;
        }
        generation += 1000000;  // past anything the child may have reached
        leftAfterKill += Leftovers(dir).isEmpty() ? 0 : 1;
        if (!Save(dir, generation++, 0, random))
            ++failedNext;
        leftAfterNext += int(Leftovers(dir).size());
    }
    std::printf("kills: %d\n  files not whole: %d\n  sets out of the save's order: %d\n"
                "  killed between the first and the last rename: %d\n  kills that left temporary files: %d\n"
                "  next saves failed: %d\n  names left beside the files after the next save: %d\n",
                kills, partial, outOfOrder, midSave, leftAfterKill, failedNext, leftAfterNext);

    int mixed = 0, failed = 0;
    for (int r = 0; r < rounds; ++r) {
        const qint64 g = generation++;
        pid_t savers[2];
        for (int w = 0; w < 2; ++w) {
            savers[w] = ::fork();
            if (savers[w] == 0) {
                QRandomGenerator own{quint32(::getpid())};
                ::usleep(useconds_t(own.bounded(quint32(saveUs))));
                ::_exit(Save(dir, g, w + 1, own) ? 0 : 1);
            }
        }
        for (pid_t saver : savers) {
            int status = 0;
            ::waitpid(saver, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++failed;
        }
        int writer = -1;
        bool whole = true;
        for (const char* name : kNames) {
            const std::optional<Parsed> p = Whole(dir.filePath(QLatin1String(name)), name);
            whole = whole && p && p->generation == g && (writer < 0 || p->writer == writer);
            if (p)
                writer = p->writer;
        }
        mixed += whole ? 0 : 1;
    }
    std::printf("two saves at once: %d rounds\n  mixed sets: %d\n  saves failed: %d\n", rounds, mixed, failed);
    return partial + outOfOrder + leftAfterNext + failedNext + mixed + failed == 0 ? 0 : 1;
}
