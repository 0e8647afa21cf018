// A module of another version of the face-analysis interface, named as the tool's face-analysis module. None of
// its code may ever run: loading it ends the process.
#include <QObject>
#include <QtPlugin>

#include <cstdlib>

namespace {

const int kLoaded = (std::abort(), 0);

}  // namespace

class COtherVersionModule : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "varnel.config.FaceKit/0")
public:
    int Loaded() const { return kLoaded; }
};

#include "OtherVersionModule.moc"
