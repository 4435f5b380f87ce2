#!/usr/bin/env bash
# Fails when a file outside the window folders (any ui/ folder) and src/app includes a Qt Widgets
# header: services, the data layer and the devices must stay usable without widgets.
set -euo pipefail
src=${1:?usage: check_widget_includes.sh <src folder>}
cd "$src"

# The Qt Widgets classes a service could reach for; the module header itself, too.
widgets='QtWidgets|QWidget|QMainWindow|QDialog|QMdiArea|QMdiSubWindow|QAbstractButton|QPushButton|QToolButton|QLabel|QLineEdit|QTextEdit|QPlainTextEdit|QComboBox|QCheckBox|QRadioButton|QSpinBox|QDateEdit|QDateTimeEdit|QGroupBox|QFrame|QScrollArea|QTableView|QTableWidget|QTreeView|QListView|QHeaderView|QAbstractItemView|QMenu|QMenuBar|QToolBar|QStatusBar|QMessageBox|QFileDialog|QInputDialog|QApplication|QLayout|QBoxLayout|QHBoxLayout|QVBoxLayout|QGridLayout|QFormLayout|QSplitter|QTabWidget|QStackedWidget|QProgressBar|QProgressDialog|QSlider|QScrollBar|QStyle'

found=$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets/)?($widgets)>" . \
          | grep -vE '^\./([^:]*/)?ui/|^\./app/' || true)
if [ -n "$found" ]; then
  echo "Qt Widgets headers outside the ui/ folders and src/app:"
  echo "$found"
  exit 1
fi
echo "no Qt Widgets header outside the ui/ folders and src/app"
