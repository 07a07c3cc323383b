#pragma once

class QThreadPool;

// The threads the Import Data screen's background work runs on. Not the global pool, which has
// only as many threads as cores: a load waits while its work splits in two and while a document
// is filled beside it, and each of those needs a thread of its own to run in parallel.
QThreadPool& workerPool();
