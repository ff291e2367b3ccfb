# Tests of the controller area "channeltab".
