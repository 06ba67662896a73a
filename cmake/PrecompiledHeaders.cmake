# Precompiled Qt headers. Parsing Qt's headers is half or more of most of the
# tree's compilations; each set below is compiled once per tree and loaded by
# every translation unit of the client's libraries or of the test programs.
#
# Only Qt's headers go in: the compiler takes a precompiled header for a
# system header and hides its warnings. A header of the tree still has to
# include what it uses: lint_headers compiles each one without these. A source
# that defines a macro for Qt's headers before it includes them compiles
# without them (SKIP_PRECOMPILE_HEADERS): loaded first, they would not see it.
# A set is compiled with the options of its first user and loaded with those
# of the others, so each set serves targets with the same compiler options;
# their definitions may add to the first's (GCC refuses a header that reads a
# definition made differently, -Winvalid-pch, an error with ORVAL_WERROR).
#
# ccache caches a precompiled header and the units that load it only with
# sloppiness pch_defines,time_macros (scripts/build sets it; no source of the
# tree reads __DATE__ or __TIME__). A restored header is byte for byte the one
# an earlier tree made, so a fresh clone's units come from the cache too.
# Clang trees (the sanitizer and fuzz builds) go without them: clang is given
# its header behind -Xclang, where ccache does not take the path for one
# below the checkout, so a clone at another path would miss every unit.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()

# What the client's libraries include most (Qt Core and Network).
set(ORVAL_PRECOMPILED_LIBRARY_HEADERS
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash>
  <QHostAddress> <QList> <QMap> <QMetaType> <QObject> <QPointer> <QProcess> <QRegularExpression>
  <QScopedPointer> <QSettings> <QSharedPointer> <QString> <QStringList> <QTimer> <QVariant>)
# The test programs' (Qt Test with Core, Network, Gui and Widgets: every test
# program links the client, whose catalogue brings the latter two).
set(ORVAL_PRECOMPILED_TEST_HEADERS ${ORVAL_PRECOMPILED_LIBRARY_HEADERS}
  <QElapsedTimer> <QJsonDocument> <QJsonObject> <QLocalSocket> <QSignalSpy> <QTemporaryDir> <QTest>)

