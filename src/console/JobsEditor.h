#pragma once

#include <QDialog>

class DBNavigator;
class DatasetModel;
class DataModule;
class GridView;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The jobs editor "SMS Görevleri": the jobs list on the left, the current
// job's fields and the selection test on the right. The controls edit the
// list's current row; moving to another row or the navigator stores the change.
class JobsEditor : public QDialog {
    Q_OBJECT

public:
    explicit JobsEditor(DataModule& fdm, QWidget* parent = nullptr);
    ~JobsEditor() override;

    // Opens the jobs list when it is not open.
    void FormShow();
    // The test: previews the selection statement's SELECT part in the lower grid.
    void testSelect();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildJobsSide();
    QWidget* buildFieldsSide();
    void bindControls();
    void fitJobColumns();
    void loadRow();
    void checkJob() const;
    void writeField(const QString& field, const QString& value);
    void writeMemo(QPlainTextEdit* memo, const QString& field);

    DataModule& fdm_;
    DatasetModel* jobs_;
    DatasetModel* test_;
    GridView* jobList_ = nullptr;
    DBNavigator* DBNavigator1 = nullptr;
    QLineEdit* jobName_ = nullptr;
    QCheckBox* active_ = nullptr;
    QPlainTextEdit* selectSql_ = nullptr;
    QPlainTextEdit* updateSql_ = nullptr;
    QPushButton* testButton_ = nullptr;
    GridView* preview_ = nullptr;
    bool loading_ = false;  // the controls are being filled from the row
    bool writing_ = false;  // a control is writing into the row
};

// openJobsEditor: creates the editor, shows it modally, frees it when closed.
void openJobsEditor(DataModule& fdm, QWidget* parent);
