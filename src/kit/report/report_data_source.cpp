/*
 * Gives the source interface its out-of-line virtual destructor.
 */
#include "report_data_source.h"

ReportDataSource::~ReportDataSource() = default;
