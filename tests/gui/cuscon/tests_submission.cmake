# Tests of the custom-controller area "submission".
