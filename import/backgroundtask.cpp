#include "backgroundtask.h"

#include "dataload.h"
#include "datareader.h"

namespace {

// Lets any piece of work run the way data files are read: off the GUI thread, with progress.
class WorkReader : public DataReader
{
public:
    explicit WorkReader(const BackgroundTask::Work& vWork) : work(vWork) { }

    bool read(ReadProgress& vProgress) override
    {
        return work([&vProgress](int vPercent) {
            vProgress.report(vPercent * 10);
            return !vProgress.cancelled();
        });
    }

private:
    const BackgroundTask::Work& work;
};

} // namespace

void BackgroundTask::setProgressThreshold(int vMs)
{
    DataLoad::setProgressThreshold(vMs);
}

BackgroundTask::Result BackgroundTask::run(const QString& vLabel, const Work& vWork)
{
    WorkReader reader(vWork);
    DataLoad load;
    switch (load.run(reader, vLabel)) {
    case DataLoad::Done:
        return Done;
    case DataLoad::Cancelled:
        return Cancelled;
    case DataLoad::Failed:
        break;
    }
    return Failed;
}
