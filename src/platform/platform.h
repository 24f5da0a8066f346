// The operating-system layer: nothing outside src/platform talks to the
// operating system directly. Each idea has its header; this one gathers them
// for callers that use several.
//
//   names.h          letter case of DOS names
//   console.h        messages and reports, the screen, today's date
//   file_search.h    the current directory and PATH
//   file_identity.h  which file a name reaches
//   raw_file.h       an open file of the system
//   processors.h     the processors the program may use
//   whole_files.h    whole files read as on disk, staged replacement
//   scratch_file.h   a temporary file for what does not fit in memory
//   writer_lock.h    the lock of a data directory for the tools that rewrite it
//   user_setup.h     the home directory, the environment, new files
//   streams.h        files read a chunk at a time, output with CR LF line ends
//   foreign_text.h   other encodings, month names, character widths
//   delivery.h       the login and host names, the time, other programs run
//   faults.h         faults for tests (in test builds only)
#pragma once

#include "console.h"
#include "delivery.h"
#include "faults.h"
#include "foreign_text.h"
#include "file_identity.h"
#include "file_search.h"
#include "names.h"
#include "processors.h"
#include "raw_file.h"
#include "scratch_file.h"
#include "streams.h"
#include "user_setup.h"
#include "whole_files.h"
#include "writer_lock.h"
